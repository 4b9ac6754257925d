// Keeps the record of the races of an autoplay session, as far as one device sees them: the level order and the
// environments in the order they loaded, every track object made (whichever device drew it), the countdown
// and the start on the network clock, the race bar, the punches, how each race ended and what the end screen
// said, the room traffic, and the two avatars' places frame by frame (this device's own exactly, the other
// racer's as shown here), so two devices' records can be laid side by side. It only watches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/multiplayer/RandomObjectProperties.h"
#include "platform/core/Core.h"

namespace skyvane {
class GameplayControllerMultiplayer;
class ObjectsSpawnerMultiplayer;
class PatchManagerMultiplayer;
}  // namespace skyvane

namespace skyvane::bot {

class RaceRecorder : public sky::EngineSystem, public sky::ILogSink {
 public:
  RaceRecorder();
  ~RaceRecorder() override;

  void OnEndOfFrame() override;
  void OnEngineShutdown() override;
  void Write(sky::LogLevel level, std::string_view message) override;

  // Every race so far, as JSON; `withTracks` adds the frame-by-frame places.
  sky::Json Record(bool withTracks) const;
  int races() const { return static_cast<int>(races_.size()); }

 private:
  struct Spawn {
    RandomObjectProperties props;
    double at = 0;
  };
  struct Sample {
    double at = 0;
    sky::Vector3 own;
    sky::Vector3 rival;
    bool hasRival = false;
  };
  struct Race {
    int32_t actor = 0;
    bool master = false;
    std::string room;
    std::string levelOrder;
    std::vector<int32_t> environments;
    std::vector<Spawn> spawns;
    double startTime = 0;
    double countdownAt = 0;
    double startedAt = 0;
    double endedAt = 0;
    std::vector<std::array<double, 3>> bar;  // network time, own fraction, rival fraction
    int punchesSeen = 0;
    int punchesLanded = 0;
    // Network times of the punches played here (either racer's) and of those that pushed someone.
    std::vector<double> punchPlayedAt;
    std::vector<double> punchLandedAt;
    // The frame in which the race started here, in seconds: how closely this device could see the start.
    double startFrameSeconds = 0;
    int pushedBack = 0;
    std::string result = "none";
    std::string endTitle;
    std::string endSubtitle;
    bool resultReported = false;
    uint64_t bytesSentAtStart = 0, bytesReceivedAtStart = 0;
    uint64_t bytesSent = 0, bytesReceived = 0;
    std::vector<Sample> samples;
  };

  void Begin(GameplayControllerMultiplayer& controller);
  void Watch(GameplayControllerMultiplayer& controller, Race& race);
  void OnSpawned(const RandomObjectProperties& props);

  std::vector<Race> races_;
  sky::Ref<GameplayControllerMultiplayer> controller_;
  sky::Ref<ObjectsSpawnerMultiplayer> spawner_;
  int spawnSubscription_ = 0;
  sky::Ref<PatchManagerMultiplayer> track_;
  double nextBarSample_ = 0;
  bool pushed_ = false;
  bool ended_ = false;
};

}  // namespace skyvane::bot
