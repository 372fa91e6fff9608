#include "app/ComboItems.h"

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QSignalBlocker>

#include "app/TextConvert.h"
#include "texts/InterfaceTexts.h"

namespace zelvora {

namespace {

// Makes the item equal to the box's text current, quietly and without
// moving the cursor of the text field.
void SelectItemAtText(QComboBox* box) {
  const int index = box->findText(box->currentText());
  if (index < 0 || index == box->currentIndex()) return;
  const QSignalBlocker blocker(box);
  QLineEdit* edit = box->lineEdit();
  const int cursor = edit ? edit->cursorPosition() : 0;
  box->setCurrentIndex(index);
  if (edit) edit->setCursorPosition(cursor);
}

}  // namespace

TStringList ItemsOf(const QComboBox* box) {
  TStringList items;
  for (int i = 0; i < box->count(); ++i) items.push_back(ToBytes(box->itemText(i)));
  return items;
}

void SetItems(QComboBox* box, const TStringList& items) {
  const QString text = box->currentText();
  const QSignalBlocker blocker(box);
  box->clear();
  for (const std::string& item : items) box->addItem(ToQString(item));
  box->setEditText(text);
  SelectItemAtText(box);
}

void KeepCurrentItemAtText(QComboBox* box) {
  QObject::connect(box, &QComboBox::editTextChanged, box, [box] { SelectItemAtText(box); });
  SelectItemAtText(box);
}

void ShowChoiceNames(QComboBox* box, std::initializer_list<int> textIds) {
  // Measured anew as items come; its own minimum would keep the first one.
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  const int current = std::max(box->currentIndex(), 0);
  {
    const QSignalBlocker quiet(box);
    box->clear();
    for (const int id : textIds) box->addItem(ToQString(InterfaceText(id)));
    box->setCurrentIndex(current);
  }
  box->setMinimumWidth(box->sizeHint().width());
}

}  // namespace zelvora
