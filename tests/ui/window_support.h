// What the window's tests share: desktop dialogs that answer at once and record what was asked, memory sound
// devices that play and hear as real time passes (faster than real time, so that transmissions end soon),
// and a whole program (application, window, engine) started in a scratch working directory of its own.
// Everything waits on conditions through the event loop, never on a fixed time.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/memory_audio_input.h"
#include "platform/system_clock.h"
#include "transmit/memory_audio_output.h"
#include "ui/application.h"
#include "ui/user_dialogs.h"

namespace velmora::testing {

// Registers the window's message numbers once for the test program.
void RegisterMessagesOnce();

// Runs the event loop until `done` holds or `timeoutMs` have passed; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000);

struct ShownMessage {
  QString text;
  QString caption;
};

class FakeDialogs : public UserDialogs {
 public:
  std::deque<QString> answers;  // the files the user chooses, in order; none left: the user cancels
  std::vector<QString> titles;  // every file dialog's title, in order
  std::vector<ShownMessage> messages;
  std::vector<QString> opened;  // files handed to the desktop

  QString OpenFileName(QWidget*, const QString& title, const QString&) override { return Answer(title); }
  QString SaveFileName(QWidget*, const QString& title, const QString&, const QString&, bool) override {
    return Answer(title);
  }
  void ShowMessage(QWidget*, const QString& text, const QString& caption) override {
    messages.push_back({text, caption});
  }
  void OpenWithDesktop(const QString& path) override { opened.push_back(path); }
  bool Shown(const QString& text) const;

 private:
  QString Answer(const QString& title);
};

// Memory sound devices driven by a timer: `speed` seconds of sound per second of real time.
class PacedDevices {
 public:
  explicit PacedDevices(double speed = 8.0);
  MemoryAudioInput input;
  MemoryAudioOutput output;

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  double speed_;
};

// A program started in a fresh working directory holding `ini` as VELMORA.INI (none when empty), with no
// DefaultDir unless the test sets one (SetDefaultDir before constructing).
class TestProgram {
 public:
  explicit TestProgram(const std::string& ini = {}, CommandLine line = {}, double soundSpeed = 8.0);
  // The same on sound devices of the caller's (the real ones, for tests on a sound server).
  TestProgram(const std::string& ini, CommandLine line, AudioInput& input, AudioOutput& output);
  ~TestProgram();
  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;

  // The folder of the system-wide settings (DefaultDir): a scratch folder of its own by default.
  static void SetSystemSettingsFolder(const QString& folder);

  // Shows the window and waits until it is activated (the engine runs).
  bool Start();
  // Closes the window as the title bar does and waits until the engine has closed; false on a timeout.
  bool Close(int timeoutMs = 5000);

  Application& app() { return *app_; }
  MainWindow& window() { return app_->window(); }
  Engine& engine() { return *app_->engine(); }
  PacedDevices& devices() { return *devices_; }  // only with the memory devices
  FakeDialogs& dialogs() { return dialogs_; }
  QString Folder() const { return folder_.path(); }
  QString File(const QString& name) const { return folder_.filePath(name); }
  bool Finished() const { return finished_; }
  // What the panes show.
  QString RxText() const;
  QString SentText() const;
  QString InputText() const;

 private:
  QTemporaryDir folder_;
  QTemporaryDir systemSettings_;
  QString previousDirectory_;
  FakeDialogs dialogs_;
  SystemClock clock_;
  std::unique_ptr<PacedDevices> devices_;
  std::unique_ptr<Application> app_;
  bool finished_ = false;

  void Construct(const std::string& ini, CommandLine line, AudioInput& input, AudioOutput& output);
};

std::string ReadFile(const QString& path);
void WriteFile(const QString& path, const std::string& bytes);

}  // namespace velmora::testing
