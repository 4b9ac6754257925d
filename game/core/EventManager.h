// Six global events that connect login, profile loading, the start and end of a run, and the end of a race
// without direct references between the parts. The events are static, so a handler may subscribe before any
// EventManager exists; subscribers add themselves when enabled and remove themselves when disabled.
#pragma once

#include "platform/core/Core.h"

namespace skyvane {

class EventManager : public sky::Behaviour {
 public:
  static inline bool isCreated = false;

  static inline sky::Event<> OnLogin;
  static inline sky::Event<> OnUserProfileLoaded;
  static inline sky::Event<> OnGameOver;
  static inline sky::Event<> OnGameStarted;
  static inline sky::Event<> UpdateUI;
  static inline sky::Event<> RaceEnded;

  static void InvokeOnLogin() { OnLogin.Invoke(); }
  static void InvokeUserProfile() { OnUserProfileLoaded.Invoke(); }
  static void InvokeOnGameOver() { OnGameOver.Invoke(); }
  static void InvokeOnGamePlayStarted() { OnGameStarted.Invoke(); }
  static void InvokeUpdateUI() { UpdateUI.Invoke(); }
  static void InvokeRaceEnded() { RaceEnded.Invoke(); }

  void Awake() override;
};

}  // namespace skyvane
