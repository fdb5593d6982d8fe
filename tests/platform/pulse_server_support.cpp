#include "platform/pulse_server_support.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace velmora::testing {
namespace {

// A server is ready in about 0.2 s; a loaded machine gets fifty times that.
constexpr auto kStartLimit = std::chrono::seconds(10);

// The full path of the pulseaudio program on the PATH, or empty.
std::string ProgramPath() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/pulseaudio";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

bool PulseServer::Installed() {
  return !ProgramPath().empty();
}

PulseServer::PulseServer() {
  char pattern[] = "/tmp/velmora-audio.XXXXXX";
  dir_ = mkdtemp(pattern);
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
}

PulseServer::~PulseServer() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool PulseServer::Start() {
  if (pid_ > 0) return true;
  std::vector<std::string> args = {
      "pulseaudio",
      "--daemonize=no",
      "-n",
      "--exit-idle-time=-1",
      "--disallow-exit",
      // Run as root, the server would raise itself to real-time priority and starve the tests beside it.
      "--high-priority=no",
      "--realtime=no",
      "--load=module-null-sink sink_name=vnull sink_properties=device.description=VelmoraNull",
      "--load=module-native-protocol-unix socket=" + dir_ + "/native auth-anonymous=1",
      "--log-target=file:" + LogPath(),
  };
  // Its own HOME keeps the server's cookie and state out of the user's.
  std::vector<std::string> env = {"HOME=" + dir_};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "HOME=", 5) != 0) env.emplace_back(*e);
  }
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const std::string program = ProgramPath();
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls until exec. The server dies with the test, should the test crash, and
    // keeps off the test's output, whose pipe it would otherwise hold open after the test has ended.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) close(null);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (child < 0) return false;
  pid_ = child;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Accepting()) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Stop();
  return false;
}

bool PulseServer::Accepting() const {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (dir_ + "/native").c_str(), sizeof(address.sun_path) - 1);
  const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return accepted;
}

void PulseServer::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void PulseServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace velmora::testing
