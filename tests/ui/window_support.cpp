/*
 * Holds the shared test machinery's bodies. WaitFor pumps the event loop in short slices until a
 * condition holds. FakeDialogs hands out queued file answers in order and records each dialog
 * title. PacedDevices moves both memory devices forward every 10 ms by the elapsed real time times
 * the speed. TestProgram points system settings at a scratch folder, writes VELMORA.INI into its
 * own temporary folder, makes that folder the working directory and builds the application. Start
 * must succeed before engine() is used, because engine() dereferences the pointer it waits for.
 */
#include "window_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>
#include <QTextEdit>

namespace velmora::testing {

void RegisterMessagesOnce() {
  // The static local makes registration run once per process, however many programs a test builds;
  // a false result ends the run.
  static const bool registered = RegisterMessageEvents();
  if (!registered) qFatal("the message numbers are taken");
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // The condition is checked once more on a timeout, so one that came true during the last slice
    // still counts.
    if (clock.elapsed() > timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qSleep(2);
  }
  return true;
}

bool FakeDialogs::Shown(const QString& text) const {
  for (const ShownMessage& message : messages) {
    if (message.text == text) return true;
  }
  return false;
}

QString FakeDialogs::Answer(const QString& title) {
  titles.push_back(title);
  // The title is recorded even when no answers are left; the empty string then stands for the user
  // cancelling.
  if (answers.empty()) return {};
  QString answer = answers.front();
  answers.pop_front();
  return answer;
}

PacedDevices::PacedDevices(double speed) : speed_(speed) {
  clock_.start();
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // At speed 8, 1.5 s of real time advances both devices to 12 s of sound.
    const double seconds = static_cast<double>(clock_.elapsed()) / 1000.0 * speed_;
    output.AdvanceTo(seconds);
    input.AdvanceTo(seconds);
  });
  timer_.start();
}

namespace {
// The override lasts for one program, because the destructor clears it.
QString systemSettingsFolder;
}

void TestProgram::SetSystemSettingsFolder(const QString& folder) {
  systemSettingsFolder = folder;
}

TestProgram::TestProgram(const std::string& ini, CommandLine line, double soundSpeed)
    : previousDirectory_(QDir::currentPath()), devices_(std::make_unique<PacedDevices>(soundSpeed)) {
  Construct(ini, std::move(line), devices_->input, devices_->output);
}

TestProgram::TestProgram(const std::string& ini, CommandLine line, AudioInput& input, AudioOutput& output)
    : previousDirectory_(QDir::currentPath()) {
  Construct(ini, std::move(line), input, output);
}

void TestProgram::Construct(const std::string& ini, CommandLine line, AudioInput& input,
                            AudioOutput& output) {
  RegisterMessagesOnce();
  // The path is set before the application is built, so settings read during construction come
  // from this folder.
  QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                     systemSettingsFolder.isEmpty() ? systemSettings_.path() : systemSettingsFolder);
  if (!ini.empty()) WriteFile(File(QStringLiteral("VELMORA.INI")), ini);
  QDir::setCurrent(folder_.path());
  app_ = std::make_unique<Application>(ProgramPorts{input, output, clock_, dialogs_}, std::move(line));
  QObject::connect(&app_->window(), &MainWindow::ShutdownFinished, [this] { finished_ = true; });
}

TestProgram::~TestProgram() {
  if (app_->engine() != nullptr && !finished_) Close();
  // The application goes first, because it was given references to the devices.
  app_.reset();
  devices_.reset();
  QDir::setCurrent(previousDirectory_);
  systemSettingsFolder.clear();
}

bool TestProgram::Start() {
  app_->Show();
  return WaitFor([this] { return app_->engine() != nullptr; });
}

bool TestProgram::Close(int timeoutMs) {
  window().close();
  return WaitFor([this] { return finished_; }, timeoutMs);
}

QString TestProgram::RxText() const {
  return app_->window().ui().RxMemo->toPlainText();
}

QString TestProgram::SentText() const {
  return app_->window().ui().Sent->toPlainText();
}

QString TestProgram::InputText() const {
  return app_->window().ui().Input->toPlainText();
}

std::string ReadFile(const QString& path) {
  QFile file(path);
  // An unreadable file reads as empty, the same as an empty file.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

void WriteFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace velmora::testing
