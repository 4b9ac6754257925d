// skyvane-platform: the local gaming-platform server (see PlatformServer.h and the README).
//   skyvane-platform [--config FILE] [--port N] [--data DIR] [--database FILE] [--content PREFIX=DIR]...
//                    [--jwks-url URL | --jwks-file FILE | --dev-keys DIR] [--issuer ISS] [--audience AUD]
//   skyvane-platform token --dev-keys DIR --sub SUBJECT [--name NAME] [--ttl SECONDS] [--issuer ISS] [--audience AUD]
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "services/platform/DevKeys.h"
#include "services/platform/PlatformServer.h"

namespace {

using sky::platformserver::PlatformConfig;

// A signal handler may portably write little more than this type. The handler sets it and the loop
// in main polls it.
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// Returns the exit code for bad usage so that Token can return it directly. ParseArgs drops the
// value and reports false, which main turns into the same 2, while --help prints this text and
// exits with 0.
int Usage() {
  std::cerr << "usage: skyvane-platform [--config FILE] [--port N] [--data DIR] [--database FILE]\n"
               "                        [--content PREFIX=DIR]... [--jwks-url URL | --jwks-file FILE | --dev-keys DIR]\n"
               "                        [--issuer ISS] [--audience AUD] [--game-key KEY]\n"
               "       skyvane-platform token --dev-keys DIR --sub SUBJECT [--name NAME] [--ttl SECONDS]\n"
               "                        [--issuer ISS] [--audience AUD]\n";
  return 2;
}

// Prints a development token signed with the server's own key, for local play and scripts.
int Token(int argc, char** argv) {
  std::string folder, subject, name, issuer, audience;
  long ttl = 3600;
  // Starts at 2 because argv[1] is the word "token". Every option takes a value, so an option at
  // the very end has none and leads to the usage text.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return Usage();
    if (arg == "--dev-keys") folder = value;
    else if (arg == "--sub") subject = value;
    else if (arg == "--name") name = value;
    else if (arg == "--ttl") ttl = std::strtol(value, nullptr, 10);
    else if (arg == "--issuer") issuer = value;
    else if (arg == "--audience") audience = value;
    else return Usage();
    ++i;
  }
  if (folder.empty() || subject.empty()) return Usage();
  std::string error;
  // Failing to get the keys exits with 1, apart from the 2 used for a wrong command line.
  auto keys = sky::platformserver::DevKeys::OpenOrCreate(folder, error);
  if (!keys) {
    std::cerr << "skyvane-platform: " << error << "\n";
    return 1;
  }
  // The token is the sole output on stdout, with errors going to stderr, so a script can capture
  // it directly.
  std::cout << keys->PlayerToken(subject, name.empty() ? subject : name, ttl, issuer, audience) << "\n";
  return 0;
}

// Goes over the arguments twice: first to find the config file, then, with that file loaded, to
// lay the other options over it. "--port 9000 --config x.json" thus ends with port 9000 whatever
// the order. If --config is repeated, the last one counts.
bool ParseArgs(int argc, char** argv, PlatformConfig& config, std::string& gameKey) {
  std::string configPath = SKY_PLATFORM_DEFAULT_CONFIG;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--config") == 0) configPath = argv[i + 1];
  }
  std::string error;
  if (!PlatformConfig::Load(configPath, config, error)) {
    std::cerr << "skyvane-platform: " << error << "\n";
    return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      Usage();
      return false;
    }
    const std::string value = argv[++i];
    if (arg == "--config") continue;
    if (arg == "--port") {
      const long port = std::strtol(value.c_str(), nullptr, 10);
      // Checked before the narrowing cast, which would otherwise turn 65536 into 0.
      if (port < 0 || port > 65535) {
        Usage();
        return false;
      }
      config.port = static_cast<uint16_t>(port);
    } else if (arg == "--data") {
      config.dataFolder = value;
    } else if (arg == "--database") {
      config.database = value;
    } else if (arg == "--content") {
      // The first '=' separates the parts, so "a=/x=y" maps prefix "a" to "/x=y". An empty prefix
      // is refused, and entries are added to those already in the config.
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) {
        Usage();
        return false;
      }
      config.content.push_back({value.substr(0, eq), value.substr(eq + 1)});
    } else if (arg == "--jwks-url") {
      config.jwksUrl = value;
    } else if (arg == "--jwks-file") {
      config.jwksFile = value;
    } else if (arg == "--dev-keys") {
      config.devKeysFolder = value;
    } else if (arg == "--issuer") {
      config.issuer = value;
    } else if (arg == "--audience") {
      config.audience = value;
    } else if (arg == "--game-key") {
      gameKey = value;
    } else {
      Usage();
      return false;
    }
  }
  // A key given as a setting replaces the file's development key of the first game.
  if (const char* env = std::getenv("SKYVANE_PLATFORM_GAME_KEY"); env && gameKey.empty()) gameKey = env;
  // The order of precedence is command line, then environment, then file. With no games configured
  // there is no entry to receive the key.
  if (!gameKey.empty() && !config.games.empty()) config.games.front().key = gameKey;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before ParseArgs, which knows neither this word nor the help flags and would answer
  // with a usage error.
  if (argc > 1 && std::strcmp(argv[1], "token") == 0) return Token(argc, argv);
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage();
    return 0;
  }
  PlatformConfig config;
  std::string gameKey;
  if (!ParseArgs(argc, argv, config, gameKey)) return 2;

  sky::platformserver::PlatformServer server(std::move(config));
  std::string error;
  if (!server.Start(error)) {
    std::cerr << "skyvane-platform: " << error << "\n";
    return 1;
  }
  // Installed once the server has started, so before this point main has not changed what an
  // interrupt does.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // std::endl flushes, so a process reading this through a pipe sees the address at once.
  std::cout << "platform server listening on " << server.BaseUrl() << std::endl;
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Stopping happens here on the main thread, because a signal handler must not do such work. The
  // polling delays it by about a tenth of a second.
  server.Stop();
  std::cout << "platform server stopped" << std::endl;
  return 0;
}
