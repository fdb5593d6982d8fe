// The program's start-up and shutdown: DefaultDir and its notice, the command line's capture file and rate,
// the control socket that other programs switch the transmission with, and closing while the program is
// busy (transmitting, taking a flood of text from the exchange port, decoding a file): done within 2 s,
// every thread of the engine gone, the capture file written out.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <atomic>
#include <thread>

#include "app/control_socket.h"
#include "core/messages.h"
#include "window_support.h"

namespace velmora {

using testing::ReadFile;
using testing::TestProgram;
using testing::WaitFor;
using testing::WriteFile;

namespace {

int ThreadCount() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Another program that writes text into the exchange port as fast as the port takes it, until stopped.
class Flood {
 public:
  Flood() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) qFatal("no pseudo-terminal");
    path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] {
      const std::string line = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789\r";
      while (!stop_) {
        pollfd writable{master_, POLLOUT, 0};
        if (::poll(&writable, 1, 20) > 0 && ::write(master_, line.data(), line.size()) > 0)
          written_ += line.size();
        char drain[256];  // what the program sends back (received text) is read and dropped
        while (::read(master_, drain, sizeof drain) > 0) {
        }
      }
    });
  }
  ~Flood() {
    stop_ = true;
    thread_.join();
    ::close(master_);
    ::close(slave_);
  }
  const std::string& Path() const { return path_; }
  size_t Written() const { return written_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> written_{0};
  std::thread thread_;
};

// Runs one control-socket client call on a thread of its own while the test's event loop serves it.
ControlResult ClientCall(int message) {
  std::atomic<bool> done{false};
  ControlResult result;
  std::thread client([&] {
    result = SendControlMessage(ControlSocketPath(), message);
    done = true;
  });
  WaitFor([&] { return done.load(); });
  client.join();
  return result;
}

}  // namespace

class ProgramStartTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void defaultDirMovesTheProgramAndSaysSo();
  void aMissingDefaultDirChangesNothing();
  void menusTakeTheirTextsFromMessagesIni();
  void commandLineCaptureAndRate();
  void controlSocketSwitchesTheTransmission();
  void closingWhileBusyEndsPromptlyAndCompletely();

 private:
  int baselineThreads_ = 0;
};

void ProgramStartTest::initTestCase() {
  {
    TestProgram warmUp;  // whatever threads the toolkit starts once, it starts here
    QVERIFY(warmUp.Start());
    QVERIFY(warmUp.Close());
  }
  baselineThreads_ = ThreadCount();
}

void ProgramStartTest::defaultDirMovesTheProgramAndSaysSo() {
  QTemporaryDir system;
  QTemporaryDir defaultDir;
  QDir().mkpath(system.filePath(QStringLiteral("Quenby")));
  WriteFile(system.filePath(QStringLiteral("Quenby/Velmora.conf")),
            "[General]\nDefaultDir=" + defaultDir.path().toStdString() + "\n");
  WriteFile(defaultDir.filePath(QStringLiteral("VELMORA.INI")), "[RTTY]\nMode=2\n");
  TestProgram::SetSystemSettingsFolder(system.path());
  CommandLine line;
  line.captureFile = "cap.txt";
  TestProgram program({}, line);
  const QString started = program.Folder();
  QVERIFY(program.Start());
  QCOMPARE(QDir::currentPath(), defaultDir.path());
  QCOMPARE(program.engine().settings().Mode, kModeAscii7);  // the settings of DefaultDir were loaded
  QCOMPARE(program.RxText(),
           QStringLiteral("ATTENTION!\nVELMORA.INI file was not found in a working directory\n") + started +
               QStringLiteral("\nWorking directory was changed to default directory\n") + defaultDir.path() +
               QStringLiteral("\n"));
  QVERIFY(QFile::exists(defaultDir.filePath(QStringLiteral("cap.txt"))));  // relative names are in DefaultDir
  QVERIFY(program.Close());
  QCOMPARE(ReadFile(defaultDir.filePath(QStringLiteral("cap.txt"))),
           std::string());  // the notice is not received
  QVERIFY(program.dialogs().messages.empty());
}

void ProgramStartTest::aMissingDefaultDirChangesNothing() {
  QTemporaryDir system;
  QDir().mkpath(system.filePath(QStringLiteral("Quenby")));
  WriteFile(system.filePath(QStringLiteral("Quenby/Velmora.conf")),
            "[General]\nDefaultDir=/no/such/folder\n");
  TestProgram::SetSystemSettingsFolder(system.path());
  TestProgram program;
  QVERIFY(program.Start());
  QCOMPARE(QDir::currentPath(), program.Folder());
  QCOMPARE(program.RxText(), QString());
  QVERIFY(program.dialogs().messages.empty());
}

void ProgramStartTest::menusTakeTheirTextsFromMessagesIni() {
  TestProgram program;
  WriteFile(program.File(QStringLiteral("MESSAGES.INI")),
            "[MainForm]\r\nFile1=&\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB\r\nAbout1=About Velmora\r\n");
  QVERIFY(program.Start());
  QCOMPARE(program.window().ui().File1->title(), QStringLiteral("&\u0424\u0430\u0439\u043B"));
  QCOMPARE(program.window().ui().About1->text(), QStringLiteral("About Velmora"));
  QCOMPARE(program.window().ui().Exit->text(), QStringLiteral("Exit"));  // no key: the English text stays
}

void ProgramStartTest::commandLineCaptureAndRate() {
  CommandLine line;
  line.captureFile = "cap.txt";
  line.rateHz = 48000.0;
  TestProgram program("[RTTY]\nDecimator=4\nSamplingFreq=47990\n", line);
  QVERIFY(program.Start());
  const Settings& settings = program.engine().settings();
  QCOMPARE(settings.SamplingFreq, 48000.0);  // the command line wins over the file, for this run
  QCOMPARE(settings.TxSamplingFreq, 48000.0);
  QCOMPARE(program.engine().plan().LowerBin, 239);  // the 12000 Hz processing rate's tone bins
  QCOMPARE(program.devices().input.SampleRate(), 48000);
  QCOMPARE(program.window().ui().StatusPanels[2]->text(), QStringLiteral("Capt"));
  for (const char c : std::string("CQ\r")) program.engine().sink().PutRxChar(static_cast<uint8_t>(c));
  QVERIFY(program.Close());
  QCOMPARE(ReadFile(program.File("cap.txt")), std::string("CQ\r"));
  // Not saved unless the user saves: the file still has its own rate.
  QVERIFY(ReadFile(program.File("VELMORA.INI")).find("SamplingFreq=47990") != std::string::npos);
}

void ProgramStartTest::controlSocketSwitchesTheTransmission() {
  TestProgram program;
  QVERIFY(program.Start());
  QVERIFY(QFile::exists(QString::fromStdString(ControlSocketPath())));
  QTest::keyClicks(program.window().ui().Input, "K");  // one character waits: no transmission yet
  QCOMPARE(program.engine().transmitter().State(), TxState::Off);
  QVERIFY(ClientCall(0x8194).ok);  // accepted, and nothing happens
  QVERIFY(ClientCall(WM_TX_OFF).ok);
  QCOMPARE(program.engine().transmitter().State(), TxState::Off);

  const ControlResult on = ClientCall(WM_TX_ON);
  QVERIFY2(on.ok, on.message.c_str());
  QVERIFY(WaitFor([&] { return program.engine().transmitter().State() != TxState::Off; }));
  QVERIFY(WaitFor([&] { return program.SentText() == QStringLiteral("K"); }, 30000));
  QVERIFY(ClientCall(WM_TX_OFF).ok);
  QVERIFY(WaitFor([&] { return program.engine().transmitter().State() == TxState::Off; }, 30000));
  QVERIFY(program.Close());
  QVERIFY(!QFile::exists(QString::fromStdString(ControlSocketPath())));  // removed when the program ends
  QVERIFY(!ClientCall(WM_TX_ON).ok);
}

void ProgramStartTest::closingWhileBusyEndsPromptlyAndCompletely() {
  const QString example = QStringLiteral(VELMORA_SOURCE_DIR "/examples/hello-baudot-45.wav");
  for (const char* busy : {"transmitting", "flooded exchange port", "decoding a file"}) {
    const std::string what = busy;
    std::unique_ptr<Flood> flood;
    std::string ini;
    if (what == "flooded exchange port") {
      flood = std::make_unique<Flood>();
      ini = "[RTTY]\nExchangePortNumber=3\n[ExchangePorts]\nCOM3=" + flood->Path() + "\n";
    }
    CommandLine line;
    line.captureFile = "cap.txt";
    TestProgram program(ini, line, 1.0);  // sound in real time: the transmission lasts
    QVERIFY2(program.Start(), busy);
    int finished = 0;
    QObject::connect(&program.window(), &MainWindow::ShutdownFinished, [&] { ++finished; });
    if (what == "transmitting") {
      QTest::keyClicks(program.window().ui().Input, "CQ CQ CQ DE VELMORA VELMORA VELMORA PSE K");
      QVERIFY(WaitFor([&] { return program.engine().transmitter().State() == TxState::Running; }));
    } else if (what == "flooded exchange port") {
      QVERIFY(WaitFor([&] { return program.InputText().contains(QStringLiteral("QUICK BROWN FOX")); }));
      QVERIFY(WaitFor([&] { return program.engine().transmitter().State() == TxState::Running; }));
    } else {
      program.dialogs().answers = {example};
      program.window().ui().DecodeFromFile1->trigger();
      QVERIFY(WaitFor([&] { return program.RxText().contains(QStringLiteral("HELLO")); }, 30000));
    }
    QVERIFY(ThreadCount() > baselineThreads_);  // the exchange's two threads run
    QElapsedTimer closing;
    closing.start();
    program.window().ExitClick();
    program.window().close();  // Exit and the title bar's close in quick succession: one shutdown
    QVERIFY2(WaitFor([&] { return program.Finished(); }, 2000), busy);
    QVERIFY2(closing.elapsed() <= 2000, busy);
    QVERIFY(WaitFor([&] { return !program.window().isVisible(); }, 2000));
    QCOMPARE(finished, 1);
    // The flood's own thread runs on. A joined thread can stay listed for a moment after its join: wait.
    QVERIFY2(WaitFor([&] { return ThreadCount() == baselineThreads_ + (flood ? 1 : 0); }, 5000), busy);
    QVERIFY(!program.devices().input.IsOpen());
    QVERIFY(!program.devices().output.IsOpen());
    if (what == "decoding a file") {
      const std::string captured = ReadFile(program.File("cap.txt"));
      QVERIFY2(captured.find("HELLO") != std::string::npos, captured.c_str());
    }
  }
}

}  // namespace velmora

QTEST_MAIN(velmora::ProgramStartTest)
#include "program_start_test.moc"
