// The real message boxes: at a question whose Yes replaces something the
// user made, Enter and Escape answer No.

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include "app/Dialogs.h"

using namespace zelvora;

namespace {

// Presses key in the next modal box once it is up.
void PressInNextBox(int key) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, key] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QTest::keyClick(box, static_cast<Qt::Key>(key));
  });
  poll->start(10);
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void EnterAndEscapeNeverReplace() {
    TQtDialogs dialogs;
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
      PressInNextBox(key);
      QVERIFY(!AskBeforeReplacing(dialogs, nullptr, QStringLiteral("Zelvora"),
                                  QStringLiteral("Replace them?")));
      PressInNextBox(key);
      QCOMPARE(dialogs.AskOverwrite(nullptr, QStringLiteral("Zelvora"), QStringLiteral("a.jpg")),
               TOverwriteReply::No);
    }
    // A plain question keeps the box's own default.
    PressInNextBox(Qt::Key_Return);
    QCOMPARE(dialogs.Message(nullptr, QMessageBox::Question, QStringLiteral("Zelvora"),
                             QStringLiteral("Create it?"), QMessageBox::Yes | QMessageBox::No),
             QMessageBox::Yes);
  }
};

QTEST_MAIN(DialogsTest)
#include "Dialogs_uitest.moc"
