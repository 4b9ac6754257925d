// A headless engine for one test: a fresh engine with a seeded random, a temporary content folder the test
// can write scenes, prefabs and resources into, and a capture of every log line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Core.h"

namespace sky::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder (creating folders on the way) and returns its full path.
  std::string Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  // Runs frames of 1/60 s unless told otherwise.
  void Step(int frames = 1, double dt = 1.0 / 60.0) { engine->Run(frames, dt); }
  // Writes a content file (scenes/x.json, prefabs/x.json, resources/x.json...) into this test's content root.
  std::string WriteContent(const std::string& relative, const std::string& text) {
    return content.Write(relative, text);
  }

  TempDir content;
  LogCapture log;
  std::unique_ptr<Engine> engine;
};

}  // namespace sky::test
