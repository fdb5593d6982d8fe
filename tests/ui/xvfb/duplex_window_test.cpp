// The window on a real sound server: tests/scripts/program_window.sh runs this under Xvfb with a PulseAudio
// server of its own whose default sink is a null sink. With UseDuplex=1 the input stays open while the
// program transmits, so what is typed into the input pane is played, heard back from the sink's monitor,
// decoded into the receive pane and written to the capture file.
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/portaudio_input.h"
#include "platform/portaudio_output.h"
#include "platform/portaudio_system.h"
#include "window_support.h"

namespace velmora {

using testing::ReadFile;
using testing::TestProgram;
using testing::WaitFor;

// True when some stretch of `text` differs from `wanted` by at most `errors` characters (inserted, lost or
// changed). Sound through a real server on a loaded machine now and then damages a character or two, which
// says nothing about the program; text that never came back is still far from `wanted`.
bool ContainsNearly(const std::string& text, const std::string& wanted, size_t errors) {
  std::vector<size_t> previous(wanted.size() + 1), current(wanted.size() + 1);
  for (size_t j = 0; j <= wanted.size(); ++j) previous[j] = j;
  if (previous.back() <= errors) return true;
  for (char c : text) {
    current[0] = 0;  // a match may begin anywhere in the text
    for (size_t j = 1; j <= wanted.size(); ++j)
      current[j] = std::min({previous[j - 1] + (c != wanted[j - 1]), previous[j] + 1, current[j - 1] + 1});
    if (current.back() <= errors) return true;
    previous.swap(current);
  }
  return false;
}

class DuplexWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void typedTextComesBackThroughTheSoundServer();
};

void DuplexWindowTest::typedTextComesBackThroughTheSoundServer() {
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) QSKIP("no sound server of the test's own (PULSE_SERVER)");
  PortAudioSystem sound;
  PortAudioInput input(sound);
  PortAudioOutput output(sound);
  CommandLine line;
  line.captureFile = "cap.txt";
  TestProgram program("[RTTY]\nUseDuplex=1\n", line, input, output);
  QVERIFY(program.Start());
  QVERIFY(program.dialogs().messages.empty());  // both devices opened
  // A new stream's sound flows only after a stall of a second or two: the oscillogram's first paint shows
  // that the input delivers.
  OscillogramView& oscillogram = *program.window().ui().PaintBox1;
  const QImage unpainted = oscillogram.grab().toImage();
  QVERIFY(WaitFor([&] { return oscillogram.grab().toImage() != unpainted; }));

  // The leading RYRY lets the receiver settle; the words after it must come back, with at most two of their
  // 24 characters damaged, in the pane and in the capture file alike.
  const QString text = QStringLiteral("RYRYRY CQ CQ DE VELMORA VELMORA K");
  const std::string expected = "CQ CQ DE VELMORA VELMORA";
  QTest::keyClicks(program.window().ui().Input, text);
  QVERIFY(WaitFor([&] { return program.SentText() == text; }, 60000));
  QVERIFY2(WaitFor([&] { return ContainsNearly(program.RxText().toStdString(), expected, 2); }, 30000),
           qPrintable(program.RxText()));
  QVERIFY(program.Close());
  const std::string captured = ReadFile(program.File(QStringLiteral("cap.txt")));
  QVERIFY2(ContainsNearly(captured, expected, 2), captured.c_str());
}

}  // namespace velmora

QTEST_MAIN(velmora::DuplexWindowTest)
#include "duplex_window_test.moc"
