/*
 * Answers the game's questions about the device on a Linux desktop. Links that pass the shared
 * check go to a browser started as a separate process, and reachability is judged from the network
 * interfaces. The device identifier is read from the user data folder or generated and stored
 * there, then kept in the object so later calls skip the disk.
 */
#include "platform/app/AppServices.h"

#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <random>
#include <thread>

#include "platform/core/Log.h"
#include "platform/prefs/DataDirectory.h"

extern char** environ;

namespace sky {

namespace {
constexpr const char* kDeviceIdFile = "device_id";
}  // namespace

bool DesktopAppServices::OpenURL(const std::string& url) {
  if (!CheckOpenableUrl(url)) return false;
  // The URL goes to the browser as one argument, never through a shell.
  std::string cmd = browser_;
  std::string arg = url;
  char* argv[] = {cmd.data(), arg.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH and returns its error number directly instead of through errno.
  // Success means the browser command started, not that the page opened.
  int rc = posix_spawnp(&pid, cmd.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error(fmt::format("OpenURL: cannot start {} ({})", browser_, rc));
    return false;
  }
  // Reap it in the background so it does not linger as a zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::string DesktopAppServices::deviceUniqueIdentifier() {
  if (!deviceId_.empty()) return deviceId_;
  std::error_code ec;
  std::filesystem::path dir = UserDataDirectory();
  std::filesystem::path file = dir / kDeviceIdFile;
  {
    std::ifstream in(file);
    std::string stored;
    // A missing, empty or malformed file falls through to a new identifier.
    if (in && std::getline(in, stored) && IsDeviceId(stored)) {
      deviceId_ = stored;
      return deviceId_;
    }
  }
  std::random_device rd;
  std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
  // Two 64-bit values, each padded to 16 hexadecimal digits, make the 32 that IsDeviceId expects
  // on the next start.
  deviceId_ = fmt::format("{:016x}{:016x}", gen(), gen());
  std::filesystem::create_directories(dir, ec);
  std::ofstream out(file, std::ios::trunc);
  out << deviceId_ << "\n";
  if (!out) Log::Warning(fmt::format("Cannot store the device identifier in {}", file.string()));
  return deviceId_;
}

std::string DesktopAppServices::version() { return SKY_APP_VERSION; }

std::string DesktopAppServices::platformName() { return "Linux"; }

NetworkReachability DesktopAppServices::internetReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    // An interface may have no address at all, and loopback is up even on a machine with no
    // network.
    if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    up = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

IAppServices& DefaultAppServices() {
  static DesktopAppServices services;
  return services;
}

}  // namespace sky
