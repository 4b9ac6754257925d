// The main-menu avatar's animation events: its clips' sounds, and the end of its start animation, which takes
// the player on to play (the room browser for a race, the gameplay scene for single play).
#pragma once

#include <memory>
#include <string>

#include "platform/core/Core.h"

namespace sky {
class AudioClip;
class AudioSource;
}  // namespace sky

namespace skyvane {

class MainMenuNimbrelAnimation : public sky::Behaviour {
 public:
  std::shared_ptr<sky::AudioClip> startClip;
  std::shared_ptr<sky::AudioClip> listClip;
  std::shared_ptr<sky::AudioClip> punchClip;
  std::shared_ptr<sky::AudioClip> crossClip;
  sky::Ref<sky::AudioSource> _source;
  // The room browser.
  sky::Ref<sky::GameObject> RoomSelectionPanel;

  // Plays once the clip named by `type` ("startClip", "listClip", "punchClip", "crossClip") while music is on.
  void PlayClip(const std::string& type);
  void StartGameplay();

  void Fields(sky::FieldVisitor& v) override;

  static constexpr const char* kGameplayScene = "Gameplay";
};

}  // namespace skyvane
