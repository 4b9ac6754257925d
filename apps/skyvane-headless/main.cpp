// The headless runner: plays a scene without a window for a fixed number of frames with a fixed frame time
// and seed, so a run repeats exactly; used by bots, tests and benchmarks. With --autoplay the bot plays the
// game from the first scene on, and the summary tells how its runs went.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <iostream>
#include <random>
#include <system_error>

#include "apps/skyvane-headless/FrameTimer.h"
#include "apps/skyvane-headless/HeadlessOptions.h"
#include "apps/skyvane-headless/PlainSummary.h"
#include "game/GameModules.h"
#include "game/bot/AutoPilot.h"
#include "game/bot/RaceDirector.h"
#include "game/bot/RaceRecorder.h"
#include "game/bot/RunDirector.h"
#include "game/bot/RunRecorder.h"
#include "game/bot/SessionStateHash.h"
#include "game/core/GamePreferences.h"
#include "platform/core/Core.h"
#include "platform/input/InputRecording.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/ScratchDataDir.h"

using namespace skyvane::headless;

namespace {

// The first few error lines, so a summary says what went wrong and not only how often.
class ErrorSample : public sky::ILogSink {
 public:
  static constexpr size_t kKept = 5;
  void Write(sky::LogLevel level, std::string_view message) override {
    if (level == sky::LogLevel::Error && lines.size() < kKept) lines.emplace_back(message);
  }
  std::vector<std::string> lines;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto options = ParseHeadlessOptions(argc, argv, error);
  if (!options) {
    std::fprintf(stderr, "skyvane-headless: %s\n\n%s", error.c_str(), HeadlessUsage());
    return 2;
  }
  if (options->help) {
    std::fputs(HeadlessUsage(), stdout);
    return 0;
  }
  std::optional<sky::InputRecording> replay;
  bool replayingBot = false;
  if (!options->replayPath.empty()) {
    std::string why;
    replay = sky::InputRecording::ReadFile(options->replayPath, why);
    if (replay && !ApplyRecordedSession(*options, replay->about, why)) replay.reset();
    if (!replay) {
      std::fprintf(stderr, "skyvane-headless: cannot replay %s: %s\n", options->replayPath.c_str(), why.c_str());
      return 2;
    }
    replayingBot = replay->about.value("autoplay", false);
  }
  sky::Log::SetLevel(options->logLevel);
  skyvane::RegisterGameModules();
  ErrorSample errors;
  sky::Log::AddSink(&errors);
  for (auto it = options->contentRoots.rbegin(); it != options->contentRoots.rend(); ++it) sky::Content::AddRoot(*it);

  std::unique_ptr<sky::ScratchDataDir> scratch;
  const std::string dataDir = ChooseDataDir(*options, std::getenv("SKYVANE_DATA_DIR"));
  if (dataDir.empty()) {
    scratch = std::make_unique<sky::ScratchDataDir>();
    if (scratch->path().empty()) {
      std::fprintf(stderr, "skyvane-headless: could not make a folder for saved data; give one with --data-dir\n");
      return 2;
    }
    sky::SetUserDataDirectory(scratch->path());
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    sky::SetUserDataDirectory(dataDir);
  }
  sky::PlayerPrefs::Close();  // the next use opens the store in the folder just chosen
  if (options->skipTutorial) sky::PlayerPrefs::SetInt(skyvane::GamePreferences::TutorialKey, 1);

  // The race runs on the room server's clock: the runner plays it at the clock's pace.
  if (options->race()) setenv("SKYVANE_ROOM_SERVER_URL", options->raceServer.c_str(), 1);
  const int frames = options->FrameCount();
  int exitCode = 0;
  {
    sky::EngineOptions eo;
    eo.seed = options->seed;
    sky::Engine engine(eo);
    sky::ProjectSettings::Load();

    skyvane::bot::RunDirector* director = nullptr;
    skyvane::bot::AutoPilot* pilot = nullptr;
    skyvane::bot::RunRecorder* recorder = nullptr;
    skyvane::bot::RaceDirector* raceDirector = nullptr;
    skyvane::bot::RaceRecorder* raceRecorder = nullptr;
    if (options->race()) {
      raceDirector = &engine.GetOrAddSystem<skyvane::bot::RaceDirector>();
      skyvane::bot::ParseRaceRole(options->raceRole, raceDirector->role);
      raceDirector->races = options->races;
      raceDirector->playerName = options->raceName;
      pilot = &engine.GetOrAddSystem<skyvane::bot::AutoPilot>();
      raceRecorder = &engine.GetOrAddSystem<skyvane::bot::RaceRecorder>();
    } else if (options->autoplay) {
      director = &engine.GetOrAddSystem<skyvane::bot::RunDirector>();
      pilot = &engine.GetOrAddSystem<skyvane::bot::AutoPilot>();
      recorder = &engine.GetOrAddSystem<skyvane::bot::RunRecorder>();
    }
    std::unique_ptr<sky::InputRecorder> inputRecorder;
    if (!options->recordPath.empty()) inputRecorder = std::make_unique<sky::InputRecorder>();
    if (replay) {
      // The bot's recorder only watches, so a replay of the bot's session reports the same runs.
      if (replayingBot) recorder = &engine.GetOrAddSystem<skyvane::bot::RunRecorder>();
      engine.GetOrAddSystem<sky::InputReplayer>().Play(std::move(*replay));
    }

    sky::AsyncOperationPtr load = options->scene.empty() ? sky::SceneManager::LoadSceneAsync(0)
                                                         : sky::SceneManager::LoadSceneAsync(options->scene);
    FrameTimer timer(static_cast<size_t>(frames));
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    auto last = wallStart;
    for (int i = 0; i < frames; ++i) {
      double dt = options->frameTime;
      if (options->race()) {
        // Real time, at most the frame rate asked for: the other racer and the countdown do not wait.
        const auto due = last + std::chrono::duration<double>(options->frameTime);
        std::this_thread::sleep_until(due);
        const auto now = Clock::now();
        dt = std::clamp(std::chrono::duration<double>(now - last).count(), options->frameTime * 0.5, 0.1);
        last = now;
      }
      timer.Begin();
      engine.Step(dt);
      timer.End();
      if (i == 0 && load->failed()) {
        std::fprintf(stderr, "skyvane-headless: the scene '%s' could not be loaded (see the log above)\n",
                     options->scene.empty() ? "at build index 0" : options->scene.c_str());
        exitCode = 3;
        break;
      }
      if (engine.quitRequested()) break;
    }

    if (exitCode == 0) {
      sky::FrameStats stats = engine.Stats();
      sky::Json summary = sky::Json::object();
      summary["scene"] = sky::SceneManager::GetActiveScene().name();
      summary["seed"] = options->seed;
      summary["frames"] = stats.frames;
      summary["gameTime"] = sky::Time::timeAsDouble();
      summary["objectsAlive"] = stats.objectsAlive;
      if (director != nullptr) {
        summary["autoplay"] = true;
        summary["startPath"] = director->startPath();
        summary["restarts"] = director->restarts();
        sky::Json restartsBy = sky::Json::object();
        restartsBy["click"] = director->restartClicks();
        restartsBy["press"] = director->restartPresses();
        restartsBy["call"] = director->restartCalls();
        summary["restartsBy"] = restartsBy;
        summary["shots"] = pilot->shotsFired();
      }
      if (replay) summary["replay"] = true;
      if (recorder != nullptr) {
        const sky::Json session = recorder->Summary();
        for (auto it = session.begin(); it != session.end(); ++it) summary[it.key()] = it.value();
      }
      if (options->race()) {
        summary["race"] = true;
        summary["racesFinished"] = raceDirector->racesFinished();
        summary["punchesThrown"] = pilot->punchesThrown();
        summary["races"] = raceRecorder->Record(false);
        if (!options->raceRecord.empty()) {
          std::ofstream out(options->raceRecord, std::ios::trunc);
          out << raceRecorder->Record(true).dump();
          if (!out) std::fprintf(stderr, "skyvane-headless: could not write %s\n", options->raceRecord.c_str());
        }
      }
      summary["errorLines"] = sky::Log::ErrorCount();
      summary["firstErrors"] = errors.lines;
      summary["stateHash"] = skyvane::bot::StateHashText(skyvane::bot::SessionStateHash());
      // Wall-clock figures differ from run to run, so they stay out of the summary: two runs of one seed
      // compare equal as a whole. The cost is the engine's whole frame; the bot's look and plan run inside it,
      // as a player's input handling would.
      const double wallSeconds =
          std::chrono::duration<double>(Clock::now() - wallStart).count();
      sky::Json timing = sky::Json::object();
      timing["frameCostMedianUs"] = timer.PercentileMicros(50);
      timing["frameCostP99Us"] = timer.PercentileMicros(99);
      timing["frameCostMaxUs"] = timer.PercentileMicros(100);
      timing["wallSeconds"] = wallSeconds;
      timing["realTimeFactor"] = wallSeconds > 0.0 ? sky::Time::timeAsDouble() / wallSeconds : 0.0;
      // Words for a person first; the JSON stays the last line for scripts, the timing on the line before.
      if (options->race()) std::cout << PlainRaceSummary(summary);
      else if (options->autoplay) std::cout << PlainSummary(summary);
      sky::Json timingLine = sky::Json::object();
      timingLine["timing"] = timing;
      std::cout << timingLine.dump() << "\n" << summary.dump() << std::endl;
      if (inputRecorder) {
        inputRecorder->recording().about = RecordedSession(*options, stats.frames);
        std::ofstream out(options->recordPath, std::ios::binary | std::ios::trunc);
        out << inputRecorder->recording().ToJson().dump();
        if (!out.flush()) {
          std::fprintf(stderr, "skyvane-headless: could not write the recording to %s\n", options->recordPath.c_str());
          exitCode = 4;
        }
      }
    }
  }
  sky::PlayerPrefs::Close();
  sky::Log::RemoveSink(&errors);
  return exitCode;
}
