// The settings panel: music and sound switches that are stored and take effect at once, the reduced-motion
// switch (no camera shake, no screen flashes), the colour-blind-safe palette for hazards and pick-ups, and the
// best run's ghost in single play.
// Each switch shows the label of its state.
#pragma once

#include <string>

#include "platform/core/Core.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace skyvane {

class SettingsUIController : public sky::Behaviour {
 public:
  sky::Ref<sky::Text> musicOnText, musicOffText, soundOnText, soundOffText;
  sky::Ref<sky::Toggle> musicToggle, soundToggle;
  sky::Ref<sky::Image> musicImage;
  // The extras: each switch with the label of each state (any may be absent).
  sky::Ref<sky::Toggle> reducedMotionToggle, safePaletteToggle;
  sky::Ref<sky::Text> reducedMotionOnText, reducedMotionOffText, safePaletteOnText, safePaletteOffText;
  sky::Ref<sky::Toggle> ghostToggle;
  sky::Ref<sky::Text> ghostOnText, ghostOffText;

  void SetInitialState();
  void OnMusicClicked(bool toggle);
  void OnSoundClicked(bool toggle);
  void OnReducedMotionClicked(bool toggle);
  void OnSafePaletteClicked(bool toggle);
  void OnGhostClicked(bool toggle);
  void OnAccountClicked();
  void OnRestorePurchases();
  void OnSupportClicked();
  void OnStatsClicked();
  void OnClose();
  void OpenURL(const std::string& url);

  void Start() override;
  void Fields(sky::FieldVisitor& v) override;

 private:
  void PlayClick();
};

}  // namespace skyvane
