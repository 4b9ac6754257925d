/*
 * Runs a child process with its standard output and error captured through one pipe. Start spawns
 * it and polls until the ready line is complete; Drain moves what the pipe holds into output_,
 * which the ready check and WaitForOutput search. Nothing reads in the background, so the pipe
 * empties just when a method here drains it. A pid_ of -1 means there is no child left to wait
 * for, and an out_ of -1 means the pipe is closed.
 */
#include "tests/support/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace sky::test {

ServiceProcess::~ServiceProcess() { Stop(); }

bool ServiceProcess::Start(const std::vector<std::string>& argv, const std::string& readyMarker,
                           std::chrono::milliseconds timeout) {
  Stop();
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies dup2 makes on 1
  // and 2 lack the flag and stay open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  // posix_spawnp takes mutable char pointers ended by a null, so these point into the args copy,
  // which must outlive the call.
  for (std::string& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  if (rc != 0) {
    pid_ = -1;
    return false;
  }
  auto ready = [&] {
    const size_t at = output_.find(readyMarker);
    // The newline is needed too, or a line that arrives in two pieces would give a cut-off
    // address.
    const size_t end = at == std::string::npos ? at : output_.find('\n', at);
    if (end == std::string::npos) return false;
    address_ = output_.substr(at + readyMarker.size(), end - at - readyMarker.size());
    while (!address_.empty() && (address_.back() == '\r' || address_.back() == ' ')) address_.pop_back();
    while (!address_.empty() && address_.front() == ' ') address_.erase(0, 1);
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    Drain(50);
    if (ready()) return true;
    int status = 0;
    // A match means the child is already reaped, so pid_ is cleared before Stop or Kill could
    // signal a reused number.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // A short-lived tool may print its line and exit between two looks.
      pid_ = -1;
      Drain(0);
      return ready();
    }
  }
  Stop();
  return false;
}

void ServiceProcess::Drain(int waitMs) {
  if (out_ < 0) return;
  pollfd p{out_, POLLIN, 0};
  while (::poll(&p, 1, waitMs) > 0) {
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(out_);
      out_ = -1;
      return;
    }
    output_.append(buffer, size_t(n));
    // Just the first poll waits; later rounds take what is already there.
    waitMs = 0;
  }
}

std::string ServiceProcess::output() {
  Drain(0);
  return output_;
}

void ServiceProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
      gone = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  Drain(0);
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

void ServiceProcess::Kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

bool ServiceProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Drain(20);
    if (output_.find(text) != std::string::npos) return true;
    // A closed pipe brings no more text, so waiting for the deadline would gain nothing.
    if (std::chrono::steady_clock::now() >= deadline || out_ < 0) return output_.find(text) != std::string::npos;
  }
}

bool StartIdentityProvider(ServiceProcess& process, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> argv = {"node", std::string(SKY_SOURCE_DIR) + "/services/identity/server.mjs", "--port", "0"};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  return process.Start(argv, "identity provider listening on");
}

}  // namespace sky::test
