#include "cli/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/control_socket.h"
#include "app/control_socket_server.h"
#include "app/event_loop.h"
#include "app/program_core.h"
#include "cli/terminal_io.h"
#include "core/text_pane.h"
#include "platform/portaudio_input.h"
#include "platform/portaudio_output.h"
#include "platform/portaudio_system.h"
#include "platform/system_clock.h"

namespace velmora::cli {

namespace {

constexpr int kTimerMs = 100;        // Timer1
constexpr int kShutdownStepMs = 30;  // the closing loop's step
constexpr size_t kReadBytes = 4096;  // standard input taken per read
// Standard input is left unread while this much typed text waits to be sent (in the input pane and in the
// transmitter's portions): a file piped in is taken as it goes out, not held in memory, and the pipe holds
// up its writer. The transmitter feeds the pane below the same mark.
constexpr int kTypedBacklogBytes = 1024;

// The window's events, on a terminal: message boxes as lines on standard error, the receive pane onto
// standard output; the sent pane has no view here.
class TerminalEvents : public EngineEvents {
 public:
  TerminalEvents() : received_(stdout, ::isatty(STDOUT_FILENO) == 1) {}
  void SetAlphabet(int alphabet) { page_ = CodePageForAlphabet(alphabet); }

  void ShowMessage(std::string_view text, std::string_view caption) override {
    std::fprintf(stderr, "%s\n", MessageLine(text, caption).c_str());
  }
  void TextChanged(TextPaneId pane, const TextChange& change) override {
    if (pane == TextPaneId::Received) received_.Apply(change, page_);
  }

 private:
  ReceivedTextWriter received_;
  CodePage page_ = CodePage::Windows1252;
};

// Lines of standard input, typed into the input pane as the user would (Engine::SendText: converted to the
// alphabet's code page, macro tokens acting, line ends as CR LF).
class TypedInput {
 public:
  TypedInput(Engine& engine, const MemoryTextPane& pane) : engine_(engine), pane_(pane) {}

  bool Wanted() const { return !ended_ && Backlog() < kTypedBacklogBytes; }
  void OnReadable() {
    char buffer[kReadBytes];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      End();
      return;
    }
    std::vector<std::string> lines;
    splitter_.Feed(std::string_view(buffer, static_cast<size_t>(n)), lines);
    for (const std::string& line : lines) engine_.SendText(line);
  }

 private:
  int Backlog() const {
    const Transmitter& tx = engine_.transmitter();
    return pane_.CharCount() - tx.SentPointer() + static_cast<int>(tx.PendingText().size());
  }
  // The end of the input: its last line goes too, and what waits is sent out even when it is too short to
  // start a transmission by itself (one character); reception goes on.
  void End() {
    ended_ = true;
    if (const std::string rest = splitter_.TakeRest(); !rest.empty()) engine_.SendText(rest);
    if (engine_.transmitter().State() == TxState::Off && Backlog() > 0) engine_.transmitter().RequestStart();
  }

  Engine& engine_;
  const MemoryTextPane& pane_;
  LineSplitter splitter_;
  bool ended_ = false;
};

// --verbose: a line on standard error when sound starts coming in after the input opened, when the carrier
// comes and goes, and when a transmission starts and ends.
class StatusReport {
 public:
  explicit StatusReport(bool enabled) : enabled_(enabled) {}
  void Update(Engine& engine) {
    if (!enabled_) return;
    const AudioCapture& capture = engine.capture();
    if (!capture.IsOpen()) {
      receiving_ = false;
    } else if (!receiving_ && capture.BlocksProcessed() > blocksSeen_) {
      receiving_ = true;
      std::fputs("velmora-cli: sound input: receiving\n", stderr);
    }
    blocksSeen_ = capture.BlocksProcessed();

    const std::optional<CarrierValues> carrier = engine.Status().carrier;
    if (carrier.has_value() != carrier_) {
      carrier_ = carrier.has_value();
      if (carrier_) {
        std::fprintf(stderr,
                     "velmora-cli: carrier, tones %+.1f Hz (mark %.1f Hz, space %.1f Hz), %.2f baud\n",
                     carrier->toneOffsetHz, carrier->markHz, carrier->spaceHz, carrier->baud);
      } else {
        std::fputs("velmora-cli: carrier lost\n", stderr);
      }
    }
    const bool transmitting = engine.transmitter().State() != TxState::Off;
    if (transmitting != transmitting_) {
      transmitting_ = transmitting;
      std::fputs(transmitting ? "velmora-cli: transmitting\n" : "velmora-cli: transmission ended\n", stderr);
    }
  }

 private:
  bool enabled_;
  bool receiving_ = false;
  int64_t blocksSeen_ = 0;
  bool carrier_ = false;
  bool transmitting_ = false;
};

void StartControlSocket(ControlSocketServer& control, bool verbose) {
  switch (control.Start(ControlSocketPath())) {
    case ControlSocketServer::StartResult::kListening:
      if (verbose) std::fprintf(stderr, "velmora-cli: control socket %s\n", control.Path().c_str());
      break;
    case ControlSocketServer::StartResult::kInUse:
      std::fprintf(stderr,
                   "velmora-cli: %s is in use by another Velmora, which takes TX on and off from other "
                   "programs; this one runs without it\n",
                   control.Path().c_str());
      break;
    case ControlSocketServer::StartResult::kFailed:
      std::fprintf(stderr, "velmora-cli: no control socket (%s)\n", control.ErrorText().c_str());
      break;
  }
}

}  // namespace

int RunTerminal(const Options& options) {
  if (options.rateHz != 0.0 && !ProgramCore::RateAcceptable(options.rateHz)) {
    std::fprintf(stderr, "velmora-cli: the rate must lie between %.0f and %.0f Hz\n", ProgramCore::kMinRateHz,
                 ProgramCore::kMaxRateHz);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a reader of standard output that goes away is a failed write, not an end

  // Caught from the start: a signal that comes while the devices open waits in the loop's pipe.
  EventLoop loop;
  bool closing = false;
  ProgramCore* app = nullptr;
  const auto beginClosing = [&] {
    if (closing) return;
    closing = true;
    app->BeginShutdown();
    loop.SetTimer(kShutdownStepMs, [&] {
      if (app->ShutdownStep()) loop.Quit();
    });
  };
  loop.CatchTerminationSignals([&](int) { beginClosing(); });

  TerminalEvents events;
  MemoryTextPane input;
  SystemClock clock;
  PortAudioSystem sound;
  PortAudioInput audioInput(sound);
  PortAudioOutput audioOutput(sound);
  StartOptions start;
  if (!options.settingsFile.empty()) start.settingsPath = options.settingsFile;
  start.captureFile = options.captureFile;
  start.rateHz = options.rateHz;
  ProgramCore application(FrontEndPorts{loop, events, clock, input, audioInput, audioOutput}, start);
  app = &application;
  Engine& engine = application.engine();
  events.SetAlphabet(engine.settings().TtyAlphabet);

  ControlSocketServer control([&loop](int message) { loop.PostMessage(message); });
  StartControlSocket(control, options.verbose);
  TypedInput typed(engine, input);
  StatusReport status(options.verbose);

  loop.SetMessageHandler([&](int message) { engine.HandleMessage(message); });
  loop.Watch(
      STDIN_FILENO, [&] { return !closing && typed.Wanted(); }, [&] { typed.OnReadable(); });
  loop.Watch(
      control.Fd(), [&] { return control.Fd() >= 0; }, [&] { control.Service(); });
  loop.SetTimer(kTimerMs, [&] {
    engine.Timer1Tick();
    status.Update(engine);
  });
  application.Activate();
  loop.Run();
  std::fflush(stdout);
  return 0;
}

}  // namespace velmora::cli
