// The main window's commands: connectUi() and the handlers of the menu items and buttons, each routed to the
// engine. The file commands ask for their file through the desktop's dialogs.
#include <QDir>
#include <QFile>
#include <cstdio>

#include "platform/install_layout.h"
#include "ui/main_window.h"

namespace velmora {

namespace {

constexpr int kOpenBufferDrawHoldTicks = 400;  // the views rest while the editor starts

std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Clears a running mark on every way out of a command.
class RunningMark {
 public:
  explicit RunningMark(bool& mark) : mark_(mark) { mark_ = true; }
  ~RunningMark() { mark_ = false; }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  bool& mark_;
};

}  // namespace

void MainWindow::ConnectUi() {
  const MainWindowUi& ui = ui_;
  connect(ui.ClearBuffer1, &QAction::triggered, this, &MainWindow::ClearBuffer1Click);
  connect(ui.SaveBuffer1, &QAction::triggered, this, &MainWindow::SaveBuffer1Click);
  connect(ui.OpenBufferinN1, &QAction::triggered, this, &MainWindow::OpenBufferinN1Click);
  connect(ui.OpenCaptureFile1, &QAction::triggered, this, &MainWindow::OpenCaptureFile1Click);
  connect(ui.CloseCaptureFile1, &QAction::triggered, this, &MainWindow::CloseCaptureFile1Click);
  connect(ui.SendTextFile1, &QAction::triggered, this, &MainWindow::SendTextFile1Click);
  connect(ui.DecodeFromFile1, &QAction::triggered, this, &MainWindow::DecodeFromFile1Click);
  connect(ui.SaveSettings1, &QAction::triggered, this, &MainWindow::SaveSettingsRequested);
  connect(ui.Exit, &QAction::triggered, this, &MainWindow::ExitClick);
  connect(ui.HelpContents1, &QAction::triggered, this, &MainWindow::HelpContents1Click);
  connect(ui.About1, &QAction::triggered, this, &MainWindow::About1Click);
  // A click on either strip ends DrawHold at once.
  const auto endDrawHold = [this] {
    if (engine_ != nullptr) engine_->SetMenuOpen(false);
  };
  connect(ui.FFTBox, &SpectrumView::Pressed, this, endDrawHold);
  connect(ui.PaintBox1, &OscillogramView::Pressed, this, endDrawHold);

  const std::array<std::pair<QAction*, Mode>, 4> modes = {{{ui.RTTY1, Mode::Baudot},
                                                           {ui.ASCII71, Mode::Ascii7},
                                                           {ui.ASCII81, Mode::Ascii8},
                                                           {ui.DTMF1, Mode::Dtmf}}};
  for (const auto& [action, mode] : modes) {
    connect(action, &QAction::triggered, this, [this, mode = mode] {
      if (engine_ != nullptr) engine_->SetMode(mode);  // refused while transmitting
      RefreshStatus();
    });
  }
  const std::array<std::pair<QAction*, Speed>, 3> speeds = {
      {{ui.N45Baud1, Speed::Baud45}, {ui.N48Baud1, Speed::Baud48}, {ui.N50Baud1, Speed::Baud50}}};
  for (const auto& [action, speed] : speeds) {
    connect(action, &QAction::triggered, this, [this, speed = speed] {
      if (engine_ != nullptr) engine_->SetSpeed(speed);
      RefreshStatus();
    });
  }
  // An open menu holds the views' drawing.
  for (QMenu* menu : {ui.File1, ui.Mode1, ui.Speed1, ui.Help1}) {
    connect(menu, &QMenu::aboutToShow, this, [this] {
      if (engine_ != nullptr) engine_->SetMenuOpen(true);
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
      if (engine_ != nullptr) engine_->SetMenuOpen(false);
    });
  }

  connect(ui.TxButton, &QPushButton::clicked, this, &MainWindow::TxButtonClick);
  connect(ui.DialButton, &QPushButton::clicked, this, &MainWindow::DialButtonClick);
  connect(ui.DialEdit, &QLineEdit::returnPressed, ui.DialButton, [this] { ui_.DialButton->setFocus(); });
  connect(ui.OnTopButton, &QToolButton::toggled, this, &MainWindow::SetOnTop);
  const auto squelch = [this] {
    ui_.SquelchEdit->setText(QString::number(ui_.SquelchUpDown->value()));
    if (engine_ != nullptr) engine_->SetSquelch(ui_.SquelchButton->isChecked(), ui_.SquelchUpDown->value());
  };
  connect(ui.SquelchUpDown, &QScrollBar::valueChanged, this, squelch);
  connect(ui.SquelchButton, &QToolButton::toggled, this, squelch);
  for (size_t i = 0; i < ui.EditFields.size(); ++i) {
    connect(ui.EditFields[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (engine_ != nullptr) engine_->EditFields()[i] = Utf8(text);
    });
    // Enter moves on to the next field, from the last one to the input pane.
    QWidget* next = i + 1 < ui.EditFields.size() ? static_cast<QWidget*>(ui.EditFields[i + 1]) : ui.Input;
    connect(ui.EditFields[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
  }
  connect(ui.ClearEditButton, &QPushButton::clicked, this, &MainWindow::ClearEditButtonClick);
  // The first row runs the bank its modifiers select as soon as a mouse button goes down on it; the other
  // rows run their own macro on a click. A first-row button pressed by the keyboard or a screen reader runs
  // the macro it shows.
  connect(ui.Panel2, &MacroPanel::FirstRowPressed, this, &MainWindow::RunFirstRowMacro);
  connect(ui.Panel2, &MacroPanel::ButtonClicked, this, [this](int number) {
    RunMacro(number <= MacroPanel::kColumns ? ui_.Panel2->Bank() + number : number);
  });
  connect(ui.Panel2, &MacroPanel::Hovered, this, &MainWindow::ShowMacroBank);
}

void MainWindow::ClearBuffer1Click() {
  if (engine_ != nullptr) engine_->ClearBuffer();
}

void MainWindow::SaveBuffer1Click() {
  if (engine_ == nullptr || saveBufferRunning_) return;
  const RunningMark running(saveBufferRunning_);
  const QString path =
      dialogs_.SaveFileName(this, QStringLiteral("Save buffer to file"),
                            QStringLiteral("Text files (*.txt);;All files (*)"), QStringLiteral("txt"), true);
  if (!path.isEmpty() && !closing_) SaveBufferTo(path);
}

bool MainWindow::SaveBufferTo(const QString& path) {
  // The lines trimmed from the pane first, then the pane: the received text as shown, in its code page.
  const ReceivedText& received = engine_->receivedText();
  std::FILE* file = std::fopen(LocalPath(path).c_str(), "wb");
  if (file == nullptr) {
    ShowMessage("File Open Error!", "File Error");
    return false;
  }
  bool written = true;
  for (const std::string* part : {&received.RxOverflowText(), &received.Text()}) {
    if (written && !part->empty()) written = std::fwrite(part->data(), 1, part->size(), file) == part->size();
  }
  written = std::fclose(file) == 0 && written;
  if (!written) ShowMessage("File Write Error!", "File Error");
  return written;
}

void MainWindow::OpenBufferinN1Click() {
  if (engine_ == nullptr) return;
  engine_->run().DrawHold = kOpenBufferDrawHoldTicks;
  if (openBufferRunning_) return;
  const RunningMark running(openBufferRunning_);
  // Only the pane's text, each line ended by CR LF, replacing an earlier file; the editor is not waited for.
  const std::string bytes = engine_->receivedText().TmpBufBytes();
  QFile file(QString::fromLatin1(kTmpBufName));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.flush()) {
    ShowMessage("Unable to write to " + LocalPath(QDir::current().filePath(file.fileName())), "Error");
    return;
  }
  file.close();
  dialogs_.OpenWithDesktop(QDir::current().filePath(file.fileName()));
}

void MainWindow::OpenCaptureFile1Click() {
  if (engine_ == nullptr || openCaptureRunning_) return;
  const RunningMark running(openCaptureRunning_);
  // No question about an existing file: it is appended to.
  const QString path = dialogs_.SaveFileName(this, QStringLiteral("Open capture file"),
                                             QStringLiteral("Text files (*.txt);;All files (*)"),
                                             QStringLiteral("txt"), false);
  if (!path.isEmpty() && !closing_) engine_->OpenCaptureFile(LocalPath(path));
  RefreshStatus();
}

void MainWindow::CloseCaptureFile1Click() {
  if (engine_ == nullptr) return;
  engine_->CloseCaptureFile();
  RefreshStatus();
}

void MainWindow::SendTextFile1Click() {
  if (engine_ == nullptr || fileDialogRunning_) return;
  const RunningMark running(fileDialogRunning_);
  const QString path =
      dialogs_.OpenFileName(this, QStringLiteral("Select File"), QStringLiteral("All files (*)"));
  if (!path.isEmpty() && !closing_)
    engine_->SendTextFile(LocalPath(path));  // a file it cannot read is ignored
}

void MainWindow::DecodeFromFile1Click() {
  if (engine_ == nullptr || fileDialogRunning_) return;
  const RunningMark running(fileDialogRunning_);
  engine_->FileDialogOpened();
  const QString path = dialogs_.OpenFileName(this, QStringLiteral("Decode From File"),
                                             QStringLiteral("Wave Files (*.wav);;All Files (*)"));
  if (!closing_) engine_->DecodeFromFile(LocalPath(path));  // an empty name: cancelled
  RefreshStatus();
}

void MainWindow::TxButtonClick() {
  if (engine_ != nullptr && !closing_) engine_->ToggleTx();
  RefreshStatus();
}

void MainWindow::ClearEditButtonClick() {
  if (engine_ == nullptr) return;
  engine_->run().DrawHold = 0;
  engine_->ClearEditFields();
  SetEditFieldsFromEngine();
  ui_.EditFields[0]->setFocus();
}

void MainWindow::SetEditFieldsFromEngine() {
  for (size_t i = 0; i < ui_.EditFields.size(); ++i) {
    ui_.EditFields[i]->setText(QString::fromUtf8(engine_->EditFields()[i]));
  }
}

void MainWindow::DialButtonClick() {
  if (engine_ != nullptr && !closing_) engine_->Dial(Utf8(ui_.DialEdit->text()));
  RefreshStatus();
}

void MainWindow::HelpContents1Click() {
  const std::string manual = FindManual();
  if (manual.empty()) {
    ShowMessage("The manual is not installed beside the program.", "Help");
    return;
  }
  dialogs_.OpenWithDesktop(QString::fromStdString(manual));
}

void MainWindow::About1Click() {
  if (about_ != nullptr) return;
  about_ = new AboutBox(QString::fromStdString(FindManual()), this);
  about_->setAttribute(Qt::WA_DeleteOnClose);
  about_->open();
}

}  // namespace velmora
