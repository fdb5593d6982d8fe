/*
 * Carries the main window's side of the engine seam. It turns engine messages into posted Qt
 * events, drives the engine from a 100 ms tick that also refreshes the status view, mirrors the
 * text panes with a cue for text that arrives in the background, and forwards the input pane's
 * callbacks. engine_ stays null until AttachEngine, so the handlers that can run earlier test it.
 * closing_, closed_ and finished_ order the close: the first close starts the engine's rounds,
 * ShutdownRound closes again when they end, and that second close is accepted and emits
 * ShutdownFinished once.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

#include "core/messages.h"
#include "ui/strip_frames.h"

namespace velmora {

namespace {

// Every message the engine posts or accepts from other programs, as a Qt event type of the same number.
constexpr std::array<int, 9> kMessages = {WM_SENT_ECHO,     WM_TX_PUMP,     WM_TX_OFF,
                                          0x8194,           WM_TX_ON,       0x8197,
                                          WM_VIEWS_REPAINT, WM_WAVEIN_DATA, WM_WAVEOUT_DONE};

// A linear search over the nine numbers; event() calls it for every event the window gets.
bool IsMessage(int type) {
  return std::find(kMessages.begin(), kMessages.end(), type) != kMessages.end();
}

}  // namespace

bool RegisterMessageEvents() {
  bool all = true;
  // Every number is tried even after a failure, because the registration comes before `&& all`.
  // registerEventType returns another number when the requested one is taken, which makes all
  // false.
  for (const int message : kMessages) all = QEvent::registerEventType(message) == message && all;
  return all;
}

// The comma expression in rxMirror_'s initializer runs ui_.Build first, so ui_.RxMemo exists when
// the mirror binds to it; ui_ and codec_ are declared before the mirrors, so both are constructed
// by then.
MainWindow::MainWindow(UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      // The components exist before the views that wrap them.
      rxMirror_((ui_.Build(*this), *ui_.RxMemo), codec_),
      sentMirror_(*ui_.Sent, codec_),
      input_(*ui_.Input, codec_) {
  ui_.Input->SetCodec(codec_);
  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(kTimerMs);
  connect(&timer1_, &QTimer::timeout, this, &MainWindow::Tick);
  shutdownTimer_.setInterval(kShutdownStepMs);
  connect(&shutdownTimer_, &QTimer::timeout, this, &MainWindow::ShutdownRound);
  // The cue is a child of the receive pane drawn over it; it lets mouse events through, so clicks
  // and selection still reach the pane.
  alertCue_ = new QFrame(ui_.RxMemo);
  alertCue_->setObjectName(QStringLiteral("RxAlertCue"));
  alertCue_->setAccessibleName(QStringLiteral("New text"));
  alertCue_->setAccessibleDescription(QStringLiteral("Text arrived while the window was in the background"));
  alertCue_->setAttribute(Qt::WA_TransparentForMouseEvents);
  alertCue_->setStyleSheet(
      QStringLiteral("QFrame { border: 4px solid palette(highlight); background: transparent; }"));
  alertCue_->hide();
  alertCueTimer_.setSingleShot(true);
  alertCueTimer_.setInterval(kAlertCueMs);
  // Single shot: each alert restarts the timer, and its timeout only hides the frame.
  connect(&alertCueTimer_, &QTimer::timeout, alertCue_, &QWidget::hide);
  ConnectUi();
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
}

// ---- The engine ----

void MainWindow::AttachEngine(Engine& engine) {
  engine_ = &engine;
  SetAlphabet(engine.settings().TtyAlphabet);
  ui_.Input->SetClient(this);
  // Key preview: the window sees a key before the control that has the focus.
  qApp->installEventFilter(this);
  // The timer starts only now because Tick does nothing without an engine. RefreshStatus fills the
  // status bar at once instead of after the first tick.
  timer1_.start();
  RefreshStatus();
}

void MainWindow::SetAlphabet(int alphabet) {
  // The codec is rebuilt only when the alphabet changes, so repeated ApplyAppearance calls keep
  // the existing codec.
  if (codec_.alphabet() != alphabet) codec_ = CodePageText(alphabet);
}

void MainWindow::PostMessage(int message) {
  // Posting queues the event for the window's thread, which is why this entry may be called from
  // any thread; Qt takes ownership of the event.
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(message)));
}

bool MainWindow::event(QEvent* event) {
  if (IsMessage(event->type())) {
    // Engine messages are consumed even with no engine or after the close has finished, so none of
    // them falls through to QMainWindow::event.
    if (engine_ != nullptr && !closed_) engine_->HandleMessage(event->type());
    return true;
  }
  return QMainWindow::event(event);
}

void MainWindow::Tick() {
  if (engine_ == nullptr) return;
  engine_->Timer1Tick();
  PaintOscillogramIfDue(*ui_.PaintBox1, *engine_, appearance_, engine_->Status());
  RefreshStatus();
}

void MainWindow::RefreshStatus() {
  if (engine_ == nullptr) return;
  const EngineStatus status = engine_->Status();
  const std::array<const std::string*, 6> texts = {&status.modeText,    &status.speedText,
                                                   &status.captureText, &status.unshiftText,
                                                   &status.dcdText,     &status.freeBuffersText};
  for (size_t i = 0; i < texts.size(); ++i) {
    const QString text = QString::fromUtf8(*texts[i]);
    // The text is set only when it changed, so an unchanged status does not repaint the panels on
    // every tick.
    if (ui_.StatusPanels[i]->text() != text) ui_.StatusPanels[i]->setText(text);
  }
  QString carrier;
  if (status.carrier) {
    carrier = QStringLiteral("Mark %1 Hz, space %2 Hz, %3 Bd")
                  .arg(status.carrier->markHz, 0, 'f', 1)
                  .arg(status.carrier->spaceHz, 0, 'f', 1)
                  .arg(status.carrier->baud, 0, 'f', 2);
  }
  // Panel 4 holds the DCD text; its tooltip gives the carrier's mark, space and speed, with one
  // decimal for the frequencies and two for the baud, and is cleared when there is no carrier.
  ui_.StatusPanels[4]->setToolTip(carrier);
  ui_.TxButton->setChecked(status.txButtonDown);
  ui_.Mode1->menuAction()->setEnabled(status.modeMenuEnabled);
  ui_.Speed1->menuAction()->setEnabled(status.speedMenuEnabled);
  ui_.DialButton->setEnabled(status.dialButtonEnabled);
  ui_.DecodeFromFile1->setEnabled(status.decodeFromFileEnabled);
  ui_.OpenCaptureFile1->setEnabled(status.openCaptureEnabled);
  ui_.CloseCaptureFile1->setEnabled(status.closeCaptureEnabled);
  const Settings& settings = engine_->settings();
  // This checks the menu item for the current mode, and any mode other than the three named ones
  // shows as RTTY; the speed items below fall back to 45 baud in the same way.
  const Mode mode = ModeOf(settings.Mode);
  (mode == Mode::Ascii7   ? ui_.ASCII71
   : mode == Mode::Ascii8 ? ui_.ASCII81
   : mode == Mode::Dtmf   ? ui_.DTMF1
                          : ui_.RTTY1)
      ->setChecked(true);
  const Speed speed = SpeedOf(settings.SpeedCode);
  (speed == Speed::Baud48   ? ui_.N48Baud1
   : speed == Speed::Baud50 ? ui_.N50Baud1
                            : ui_.N45Baud1)
      ->setChecked(true);
}

// ---- Engine events ----

void MainWindow::ShowMessage(std::string_view text, std::string_view caption) {
  // The lengths are passed explicitly because a string_view need not end with a null byte.
  dialogs_.ShowMessage(this, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                       QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void MainWindow::FocusDialFieldAtEnd() {
  ui_.DialEdit->setFocus();
  ui_.DialEdit->deselect();
  // The dial field gets the focus, drops any selection and puts the cursor after its last
  // character without selecting.
  ui_.DialEdit->end(false);
}

void MainWindow::SpectrumReady() {
  if (engine_ != nullptr) PaintSpectrum(*ui_.FFTBox, *engine_, appearance_);
}

void MainWindow::TextChanged(TextPaneId pane, const TextChange& change) {
  (pane == TextPaneId::Received ? rxMirror_ : sentMirror_).Apply(change);
  if (pane == TextPaneId::Received) AlertIfInactive(change);
}

void MainWindow::AlertIfInactive(const TextChange& change) {
  // There is one alert for each inactive spell: alerted_ stays set until changeEvent sees the
  // window active again, and only appended, non-empty received text counts.
  if (change.kind != TextChange::Kind::Appended || change.bytes.empty() || alerted_ || isActiveWindow() ||
      !appearance_.View.VisualAlert) {
    return;
  }
  // Text starts arriving while the user looks elsewhere: the desktop marks the window (taskbar urgency) and
  // the receive pane shows a frame for a moment.
  alerted_ = true;
  QApplication::alert(this);
  // The frame covers the pane's whole rect in the pane's own coordinates and is raised above the
  // pane's other children.
  alertCue_->setGeometry(ui_.RxMemo->rect());
  alertCue_->raise();
  alertCue_->show();
  alertCueTimer_.start();
}

// ---- The input pane ----

KeyVerdict MainWindow::InputKeyDown(int key) {
  // With no engine, or once closing has begun, every key goes through as Apply and the edit
  // handles it itself.
  return engine_ != nullptr && !closing_ ? engine_->InputKeyDown(key) : KeyVerdict::Apply;
}

void MainWindow::InputBeforeChange() {
  if (engine_ != nullptr && !closing_) engine_->InputBeforeChange();
}

void MainWindow::InputChange() {
  if (engine_ != nullptr && !closing_) engine_->InputChange();
}

// ---- Showing, activation, closing ----

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showing counts; showing the window again after a hide does nothing more.
  if (shown_) return;
  shown_ = true;
  // FirstShown is emitted before the queued ActivateOnce runs, so the first-show handlers finish
  // before the first-activation ones.
  emit FirstShown();
  // The first activation loads the settings and starts everything. A desktop without a window manager never
  // activates a window, so it also follows the first showing once the window is laid out.
  QTimer::singleShot(0, this, &MainWindow::ActivateOnce);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (engine_ != nullptr) engine_->SetWindowActive(isActiveWindow());
  if (isActiveWindow()) alerted_ = false;
  // A modifier released while another window had the keys is never reported here.
  ShowMacroBank(Qt::NoModifier);
  // shown_ keeps an activation that comes before the first showing from counting; ActivateOnce
  // itself refuses repeats and any call once closing has begun.
  if (isActiveWindow() && shown_) ActivateOnce();
}

void MainWindow::ActivateOnce() {
  if (activated_ || closing_) return;
  activated_ = true;
  emit FirstActivated();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // This is the second close of the staged sequence: either no engine was ever attached, or
  // ShutdownRound has set closed_.
  if (engine_ == nullptr || closed_) {
    closing_ = true;  // closed before activation nothing runs yet; otherwise the engine has closed
    closed_ = true;
    event->accept();
    // finished_ limits ShutdownFinished to one emission even when close is called again.
    if (!finished_) emit ShutdownFinished();
    finished_ = true;
    return;
  }
  // On the first close with an engine, the close is refused and the shutdown rounds start; a
  // repeat while closing_ is set is just refused.
  event->ignore();
  if (closing_) return;
  closing_ = true;
  // The tick stops so that the engine is not driven while it shuts down.
  timer1_.stop();
  engine_->BeginShutdown();
  shutdownTimer_.start();
}

void MainWindow::ShutdownRound() {
  // Polled every 30 ms until ShutdownStep reports that it is done. engine_ is non-null here
  // because only closeEvent starts this timer, after checking it.
  if (!engine_->ShutdownStep()) return;
  shutdownTimer_.stop();
  closed_ = true;
  // The close is queued instead of made inside the timer slot; with closed_ set, closeEvent
  // accepts it.
  QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The fourth edit field takes the window's width beyond the design's 460 pixels, at least 25.
  constexpr int kNarrowWindow = 486;
  constexpr int kFixedPart = 460;
  // Example: width 600 gives 140, and width 480 is under 486 and gives 25; at exactly 486 the
  // field is 26 wide.
  ui_.EditFields[3]->setFixedWidth(width() < kNarrowWindow ? 25 : width() - kFixedPart);
}

}  // namespace velmora
