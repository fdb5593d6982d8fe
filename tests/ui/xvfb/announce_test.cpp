// Received text reaches screen readers: tests/scripts/window_accessibility.sh runs this under Xvfb with a
// session bus and the accessibility bus of its own and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, so that Qt's
// accessibility is active as it is beside a screen reader. Each piece of text the receive pane shows comes as
// a text-insert event of the pane.
#include <QAccessible>
#include <QTest>

#include "window_support.h"

namespace velmora {

using testing::TestProgram;
using testing::WaitFor;

namespace {

struct Inserted {
  QObject* object;
  QString text;
};
std::vector<Inserted> inserted;

void RecordInsertion(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextInserted) {
    inserted.push_back({event->object(), static_cast<QAccessibleTextInsertEvent*>(event)->textInserted()});
  }
}

}  // namespace

class AnnounceTest : public QObject {
  Q_OBJECT
 private slots:
  void receivedTextIsAnnounced();
};

void AnnounceTest::receivedTextIsAnnounced() {
  TestProgram program;
  QVERIFY(program.Start());
  QVERIFY(WaitFor([] { return QAccessible::isActive(); }));
  const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(RecordInsertion);
  for (const char c : std::string_view("CQ DE VELMORA\r\n"))
    program.engine().sink().PutRxChar(static_cast<uint8_t>(c));
  QAccessible::installUpdateHandler(previous);
  QString said;
  for (const Inserted& piece : inserted) {
    if (piece.object == program.window().ui().RxMemo) said += piece.text;
  }
  QCOMPARE(said, QStringLiteral("CQ DE VELMORA") + QChar(QChar::ParagraphSeparator));  // the line break
}

}  // namespace velmora

QTEST_MAIN(velmora::AnnounceTest)
#include "announce_test.moc"
