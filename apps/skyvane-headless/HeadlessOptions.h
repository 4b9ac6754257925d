// Command-line options of the headless runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace skyvane::headless {

struct HeadlessOptions {
  std::string scene;  // empty: build index 0
  int frames = 600;
  double frameTime = 1.0 / 60.0;
  uint32_t seed = 1;
  sky::LogLevel logLevel = sky::LogLevel::Warning;
  std::vector<std::string> contentRoots;
  bool help = false;
};

// Parses argv; on a bad option returns nullopt and fills `error`.
std::optional<HeadlessOptions> ParseHeadlessOptions(int argc, char** argv, std::string& error);
const char* HeadlessUsage();

}  // namespace skyvane::headless
