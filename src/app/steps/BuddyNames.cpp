#include "app/steps/BuddyNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace zelvora {

void NameBuddiesAfterLabels(QWidget* page) {
  static const QRegularExpression accelerator(QStringLiteral("&(?!&)"));
  for (QLabel* label : page->findChildren<QLabel*>()) {
    QWidget* buddy = label->buddy();
    if (!buddy) continue;
    QString name = label->text();
    name.remove(accelerator);
    buddy->setAccessibleName(name.trimmed());
    // An editable drop-down takes typing in its own text field, which is
    // what a screen reader announces.
    if (auto* box = qobject_cast<QComboBox*>(buddy); box && box->lineEdit())
      box->lineEdit()->setAccessibleName(name.trimmed());
  }
}

}  // namespace zelvora
