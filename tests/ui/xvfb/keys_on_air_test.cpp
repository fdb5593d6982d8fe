// The window's keys on a real sound server: tests/scripts/program_window.sh runs this under Xvfb with a
// PulseAudio server of its own and records the null sink's monitor meanwhile. F1 plays macro 1, Ctrl-F1
// macro 13, and a number typed into the dial field then Enter, Enter is dialled; the script decodes the
// recording with minimodem and multimon-ng. The window is photographed in DTMF mode into VELMORA_SHOTS.
#include <QDir>
#include <QTest>

#include "platform/portaudio_input.h"
#include "platform/portaudio_output.h"
#include "platform/portaudio_system.h"
#include "window_support.h"

namespace velmora {

using testing::TestProgram;
using testing::WaitFor;

class KeysOnAirTest : public QObject {
  Q_OBJECT
 private slots:
  void functionKeysAndTheDialFieldPlay();
};

void KeysOnAirTest::functionKeysAndTheDialFieldPlay() {
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) QSKIP("no sound server of the test's own (PULSE_SERVER)");
  PortAudioSystem sound;
  PortAudioInput input(sound);
  PortAudioOutput output(sound);
  TestProgram program({}, {}, input, output);
  QVERIFY(program.Start());
  MainWindow& window = program.window();
  const MainWindowUi& ui = window.ui();
  Engine& engine = program.engine();
  // The leading RYRY lets a receiver settle; the words are what the script looks for.
  engine.Macros()[1] = "RYRYRY CQ CQ DE VELMORA FIRST ";
  engine.Macros()[13] = "RYRYRY SECOND BANK ";
  const auto transmissionDone = [&] {
    return engine.transmitter().State() == TxState::Off &&
           engine.transmitter().CurrentDialState() == DialState::Idle;
  };
  for (const auto modifiers :
       {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    ui.Input->setFocus();
    QTest::keyClick(ui.Input, Qt::Key_F1, modifiers);
    QVERIFY(WaitFor([&] { return engine.transmitter().State() != TxState::Off; }));
    QVERIFY(WaitFor(transmissionDone, 60000));
  }
  QCOMPARE(program.SentText(), QStringLiteral("RYRYRY CQ CQ DE VELMORA FIRST RYRYRY SECOND BANK "));

  ui.DialEdit->setFocus();
  QTest::keyClicks(ui.DialEdit, "555-1234");
  QTest::keyClick(ui.DialEdit, Qt::Key_Return);
  QTest::keyClick(ui.DialButton, Qt::Key_Return);
  QVERIFY(WaitFor([&] { return engine.transmitter().State() != TxState::Off; }));
  QVERIFY(WaitFor(transmissionDone, 60000));

  ui.DTMF1->trigger();
  QCOMPARE(ui.StatusPanels[0]->text(), QStringLiteral("DTMF"));
  const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
  if (!shots.isEmpty()) QVERIFY(window.grab().save(QDir(shots).filePath(QStringLiteral("dtmf-mode.png"))));
  QVERIFY(program.Close());
}

}  // namespace velmora

QTEST_MAIN(velmora::KeysOnAirTest)
#include "keys_on_air_test.moc"
