#include "tests/support/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace sky::test {

namespace {
double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

bool ServiceProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  Stop();
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  for (const std::string& e : extraEnv) envText.push_back(e);
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    pid_ = -1;
    return false;
  }
  out_ = pipeFds[0];
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool ServiceProcess::ReadSome(double timeoutSeconds) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeoutSeconds * 1000)) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(out_, buffer, sizeof buffer);
  if (n <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  partial_.append(buffer, static_cast<size_t>(n));
  for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
    lines_.push_back(partial_.substr(0, nl));
    partial_.erase(0, nl + 1);
  }
  return true;
}

void ServiceProcess::Drain() {
  while (ReadSome(0)) {
  }
}

std::string ServiceProcess::WaitForLine(const std::string& marker, double timeoutSeconds) {
  const double until = NowSeconds() + timeoutSeconds;
  size_t checked = 0;
  for (;;) {
    for (; checked < lines_.size(); ++checked) {
      if (lines_[checked].find(marker) != std::string::npos) return lines_[checked];
    }
    const double left = until - NowSeconds();
    if (left <= 0 || (!ReadSome(left) && out_ < 0)) return {};
  }
}

bool ServiceProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void ServiceProcess::Stop(double graceSeconds) {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const double until = NowSeconds() + graceSeconds;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (NowSeconds() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  if (out_ >= 0) {
    close(out_);
    out_ = -1;
  }
}

void ServiceProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string RoomsDir() { return std::string(SKY_SOURCE_DIR) + "/services/rooms"; }
std::string RoomsNode() { return RoomsDir() + "/node_modules/.bin/node"; }

RoomServer::RoomServer(const std::string& redis) {
  std::vector<std::string> argv = {RoomsNode(), RoomsDir() + "/server.mjs", "--port", "0"};
  if (!redis.empty()) {
    argv.push_back("--redis");
    argv.push_back(redis);
  }
  if (!process_.Start(argv, {"SKYVANE_ROOMS_QUIET=1"})) return;
  const std::string line = process_.WaitForLine("listening on ", 20);
  const size_t at = line.find("listening on ");
  if (at == std::string::npos) return;
  std::string address = line.substr(at + 13);
  address = address.substr(0, address.find(' '));
  url_ = "http://" + address;
}

RedisServer::RedisServer() {
  char pattern[] = "/tmp/skyvane-redis-XXXXXX";
  if (!mkdtemp(pattern)) return;
  dir_ = pattern;
  socket_ = dir_ + "/redis.sock";
  if (!process_.Start({"redis-server", "--port", "0", "--unixsocket", socket_, "--save", "", "--appendonly", "no",
                       "--dir", dir_})) {
    return;
  }
  const double until = NowSeconds() + 10;
  struct stat st;
  while (NowSeconds() < until) {
    if (stat(socket_.c_str(), &st) == 0) {
      ok_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RedisServer::~RedisServer() {
  process_.Stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

}  // namespace sky::test
