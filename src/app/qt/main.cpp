// velmora: the program. Parses the command line (and answers --help, --version, --tx-on and --tx-off without
// opening a window), makes sure there is a display to open, then creates the sound devices on PortAudio and
// the application object, which runs the window and the engine until the window has closed. Exit code 0,
// also when a signal ended it; 2 for an unusable command line or no display.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/control_socket.h"
#include "app/qt/signal_pipe.h"
#include "platform/portaudio_input.h"
#include "platform/portaudio_output.h"
#include "platform/portaudio_system.h"
#include "platform/system_clock.h"
#include "ui/application.h"
#include "ui/user_dialogs.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 2;

bool HasEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Qt's platform plugin ends the process when the display it is told to use cannot be opened; this says so
// in the program's words and exits with the program's code instead.
void ReportDisplayFailure(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return;
  }
  std::fprintf(stderr, "velmora: cannot open the display: %s\n", qPrintable(message));
  std::_Exit(kExitNoDisplay);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora;
  const CommandLine early = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), true);
  if (early.help) {
    std::fputs(ProgramUsage().c_str(), stdout);
    return 0;
  }
  if (early.version) {
    std::puts("velmora " VELMORA_VERSION);
    return 0;
  }
  if (early.controlMessage != 0) {
    const ControlResult result = SendControlMessage(ControlSocketPath(), early.controlMessage);
    if (!result.ok) std::fprintf(stderr, "velmora: %s\n", result.message.c_str());
    return result.ok ? 0 : 1;
  }
  if (!HasEnvironment("QT_QPA_PLATFORM") && !HasEnvironment("DISPLAY") &&
      !HasEnvironment("WAYLAND_DISPLAY")) {
    std::fputs(
        "velmora: no display to open (DISPLAY and WAYLAND_DISPLAY are not set); velmora-cli works without "
        "one\n",
        stderr);
    return kExitNoDisplay;
  }

  qInstallMessageHandler(ReportDisplayFailure);
  QApplication app(argc, argv);  // takes its own options out of argv
  qInstallMessageHandler(nullptr);
  std::setlocale(LC_NUMERIC, "C");  // numbers in files and messages keep their decimal point
  QApplication::setApplicationName(QStringLiteral("Velmora"));
  QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));

  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", line.error.c_str());
    return kExitUsage;
  }
  for (const std::string& warning : line.warnings) std::fprintf(stderr, "velmora: %s\n", warning.c_str());
  if (!RegisterMessageEvents()) {
    std::fputs("velmora: the window's message numbers are taken\n", stderr);
    return 1;
  }

  SignalPipe signalPipe;
  PortAudioSystem sound;
  PortAudioInput input(sound);
  PortAudioOutput output(sound);
  SystemClock clock;
  DesktopDialogs dialogs;
  {
    Application application(ProgramPorts{input, output, clock, dialogs}, line);
    MainWindow& window = application.window();
    QObject::connect(&signalPipe, &SignalPipe::Signalled, &window, &QWidget::close);
    // The program ends once the engine has closed, even while a dialog of the window is still open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &MainWindow::ShutdownFinished, &app, &QCoreApplication::quit);
    application.Show();
    QApplication::exec();
  }
  return 0;
}
