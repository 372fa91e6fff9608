/*
 * Connects Qt objects to the language directory. Each tagged object is wrapped in a target that
 * writes captions and hints into whichever Qt type the object is, and the application gets one
 * target with a fixed tag for its title and hint. TLanguageTargets owns only the targets the
 * directory accepted. LanguageCaptionOf reads a caption back, trying types in the same order as
 * the writer.
 */
#include "app/LanguagePass.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

#include "app/ApplicationTitle.h"
#include "app/TextConvert.h"
#include "controls/BorderedPanel.h"

namespace zelvora {
namespace {

// The tag under which the application's title and hint are registered.
constexpr int kApplicationTag = 5000;

// One tagged object. Qt shows tool tips without being asked, so "hints
// switched on" needs nothing more.
class TObjectTarget : public ILanguageTarget {
 public:
  TObjectTarget(QObject* object, int tag) : object_(object), tag_(tag) {}
  int LanguageTag() const override { return tag_; }

  // Types are tried in a fixed order. A menu is itself a window widget, so QMenu must come before
  // the window case or its window title would be set instead of its title.
  bool SetLanguageCaption(const std::string& bytes) override {
    const QString text = ToQString(bytes);
    QObject* o = object_;
    if (auto* action = qobject_cast<QAction*>(o)) {
      action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(o)) {
      menu->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
      button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(o)) {
      label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(o)) {
      group->setTitle(text);
    } else if (auto* panel = qobject_cast<TBorderedPanel*>(o)) {
      panel->SetCaption(text);
      // The accessible name is the caption without surrounding spaces.
      panel->setAccessibleName(text.trimmed());
    } else if (auto* widget = qobject_cast<QWidget*>(o); widget && widget->isWindow()) {
      widget->setWindowTitle(text);
    }
    // Any other control has no caption; the text changes nothing.
    return true;
  }

  bool SetLanguageHint(const std::string& bytes) override {
    const QString text = ToQString(bytes);
    if (auto* action = qobject_cast<QAction*>(object_)) {
      action->setToolTip(text);
      // An action's hint also serves as its status bar text.
      action->setStatusTip(text);
    } else if (auto* widget = qobject_cast<QWidget*>(object_)) {
      widget->setToolTip(text);
    }
    return true;
  }

 private:
  QObject* object_;
  int tag_;
};

class TApplicationTarget : public ILanguageTarget {
 public:
  int LanguageTag() const override { return kApplicationTag; }
  bool SetLanguageCaption(const std::string& bytes) override {
    SetApplicationTitle(ToQString(bytes));
    return true;
  }
  bool SetLanguageHint(const std::string& bytes) override {
    // The hint is kept as the application's dynamic "hint" property.
    qApp->setProperty("hint", ToQString(bytes));
    return true;
  }
};

}  // namespace

QString LanguageCaptionOf(const QObject* o) {
  if (auto* action = qobject_cast<const QAction*>(o)) return action->text();
  if (auto* menu = qobject_cast<const QMenu*>(o)) return menu->title();
  if (auto* button = qobject_cast<const QAbstractButton*>(o)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(o)) return label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(o)) return group->title();
  if (auto* panel = qobject_cast<const TBorderedPanel*>(o)) return panel->Caption();
  // The window case comes last so that menus and other typed widgets are read by their own caption
  // first.
  if (auto* widget = qobject_cast<const QWidget*>(o); widget && widget->isWindow()) {
    return widget->windowTitle();
  }
  return {};
}

void TLanguageTargets::Add(QObject* object, int tag) {
  // Tag 0 means the object is untagged, and such objects are never registered.
  if (tag == 0) return;
  auto target = std::make_unique<TObjectTarget>(object, tag);
  // A target the directory refuses is destroyed when this call ends.
  if (directory_.Register(target.get())) targets_.push_back(std::move(target));
}

void TLanguageTargets::AddTree(QObject* root) {
  if (!root) return;
  bool ok = false;
  // Only objects whose "tag" property converts to an int are offered, but the walk descends into
  // every child regardless.
  const int tag = root->property("tag").toInt(&ok);
  if (ok) Add(root, tag);
  for (QObject* child : root->children()) AddTree(child);
}

void TLanguageTargets::AddApplication() {
  auto target = std::make_unique<TApplicationTarget>();
  if (directory_.Register(target.get())) targets_.push_back(std::move(target));
}

}  // namespace zelvora
