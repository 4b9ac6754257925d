// Six global events that connect login, profile loading, the start and end of a run, and the end of a race
// without direct references between the parts. The events are static, so a handler may subscribe before any
// EventManager exists; subscribers add themselves when enabled and remove themselves when disabled.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class EventManager : public sky::Behaviour {
 public:
  static inline sky::EngineLocal<bool> isCreated;

  static inline sky::EngineEvent<> OnLogin;
  static inline sky::EngineEvent<> OnUserProfileLoaded;
  static inline sky::EngineEvent<> OnGameOver;
  static inline sky::EngineEvent<> OnGameStarted;
  static inline sky::EngineEvent<> UpdateUI;
  static inline sky::EngineEvent<> RaceEnded;

  static void InvokeOnLogin() { OnLogin.Invoke(); }
  static void InvokeUserProfile() { OnUserProfileLoaded.Invoke(); }
  static void InvokeOnGameOver() { OnGameOver.Invoke(); }
  static void InvokeOnGamePlayStarted() { OnGameStarted.Invoke(); }
  static void InvokeUpdateUI() { UpdateUI.Invoke(); }
  static void InvokeRaceEnded() { RaceEnded.Invoke(); }

  void Awake() override;
};

}  // namespace skyvane
