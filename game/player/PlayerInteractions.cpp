/*
 * Trigger contacts enter through OnTriggerEnter, which picks a handler by the tag of the object
 * touched; the handlers then call on the health, movement, score, tutorial or run controller they
 * can find. A power-up pickup picks out an ended effect copy if there is one, ends a running
 * effect of the same kind, puts up the bar and runs the copy as a child of the player.
 * currentPowerupList holds the running effects, while effectCopies_ remembers the copies made so
 * they can run again. Awake fills the references the handlers share, and a handler skips whatever
 * was not found.
 */
#include "game/player/PlayerInteractions.h"

#include "platform/core/ScratchList.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "game/achievements/AchievementReports.h"
#include "game/core/GameController.h"
#include "game/core/SoundController.h"
#include "game/player/HealthScript.h"
#include "game/player/IObstacleContact.h"
#include "game/player/IPlayerEffect.h"
#include "game/player/IRaceController.h"
#include "game/player/IRunScore.h"
#include "game/player/ISinglePlayerController.h"
#include "game/player/ITrackManager.h"
#include "game/player/ITutorialSteps.h"
#include "game/multiplayer/RaceProtocol.h"
#include "game/player/PlayerMovement.h"
#include "game/powerups/PowerupPickup.h"
#include "platform/physics/Collider.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/Realtime.h"
#include "platform/tween/Tweening.h"

namespace skyvane {

namespace {
// These tags must match the ones set on the scene objects; an object with another tag passes
// through OnTriggerEnter without effect.
constexpr const char* kAvoidTag = "Avoid";
constexpr const char* kPowerupTag = "Powerup";
constexpr const char* kObstaclesTag = "Obstacles";
constexpr const char* kCollectibleTag = "Collectible";
constexpr const char* kRaceOverTag = "RaceOver";
constexpr float kRaceHitPushSeconds = 2.0f;
// A distance along z, not a time: MovePlayerBack subtracts it from the player's position.
constexpr float kTutorialSlideBack = 7.0f;
constexpr float kCoinFlySeconds = 0.5f;
// Longer than kCoinFlySeconds, because the end of the shrink switches the coin off: the flight is
// over at 0.5 s and the coin goes at 0.6 s.
constexpr float kCoinShrinkSeconds = 0.6f;
constexpr float kCoinShrinkScale = 0.1f;

// Without a hub the mode counts as Endless, so race-only branches stay off.
GameModes SelectedMode() {
  GameController* hub = GameController::Current();
  return hub ? hub->selectedGameMode : GameModes::Endless;
}

// Silent when either the hub or its sound controller is absent, so callers need no check of their
// own.
void PlaySound(AudioType type) {
  GameController* hub = GameController::Current();
  if (SoundController* sound = hub ? hub->_soundController.Get() : nullptr) sound->PlayAudio(type);
}

// A component on the object itself, else below it, else above it.
template <class T>
T* FindOnSelfChildrenOrParents(sky::GameObject* go) {
  if (T* c = go->GetComponent<T>()) return c;
  if (T* c = go->GetComponentInChildren<T>()) return c;
  return go->GetComponentInParent<T>();
}

// Room properties carry the flag as text on some clients: read it the way a text "True"/"false" parses.
bool ParseBoolText(const std::string& text, bool& out) {
  // Whitespace is dropped wherever it stands and letters are lowered, so " True " becomes "true".
  // Text such as "1" or an empty string returns false and leaves out as the caller set it.
  std::string t;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (t == "true") out = true;
  else if (t == "false") out = false;
  else return false;
  return true;
}
}  // namespace

PlayerInteractions::PlayerInteractions() = default;
PlayerInteractions::~PlayerInteractions() = default;

// In a given scene either controller may be absent, and the code that uses them tests for that.
// The report record is made once here and reused by both coin reports.
void PlayerInteractions::Awake() {
  playerHealth = GetComponent<HealthScript>();
  _scoreManager = GetComponent<IRunScore>();
  _gameplayController = sky::FindObjectOfType<ISinglePlayerController>();
  _gameplayControllerMultiplayer = sky::FindObjectOfType<IRaceController>();
  currentPowerupList.clear();
  config = std::make_unique<AchievementConfig>();
}

// An avatar without a network view does not count as owned here, unlike in
// PlayerMovement::LocallyOwned, where it does. Race bars, the race push and the finish therefore
// need a view that is ours.
bool PlayerInteractions::LocallyOwned() const {
  sky::NetworkView* view = GetComponent<sky::NetworkView>();
  return view && view->IsMine();
}

void PlayerInteractions::OnTriggerEnter(sky::Collider* other) {
  if (!sky::IsAlive(other)) return;
  sky::GameObject* go = other->gameObject();
  if (go->CompareTag(kAvoidTag)) {
    ObstacleAvoided(go);
  } else if (go->CompareTag(kPowerupTag)) {
    // Clears out effects that are gone before the pickup is handled, so the search for a running
    // effect of the same kind meets only live entries.
    DropDestroyedEntries();
    PowerupPickup* pickup = go->GetComponent<PowerupPickup>();
    // A pickup without an asset is left in place, still active; nothing below could tell its kind,
    // duration or effect.
    if (!pickup || !pickup->powerup) {
      sky::Log::Warning(fmt::format("Power-up pickup '{}' has no power-up asset", go->name()));
      return;
    }
    PlayPickupSound(*pickup->powerup);
    PowerupPickedUp(go);
  } else if (go->CompareTag(kObstaclesTag)) {
    // The damage lands before ObstacleHit, so the hit reactions below already run against the
    // reduced health.
    if (instaKill) {
      if (HealthScript* health = playerHealth.Get()) health->TakeDamage(kInstaKillDamage);
    }
    // Runs with instaKill on or off: the setting adds damage but does not replace the normal
    // reaction.
    ObstacleHit(go);
  } else if (go->CompareTag(kCollectibleTag) && !isPowerupActive) {
    // While isPowerupActive is set, a coin falls through to the last test, fails it and is
    // ignored, which leaves it to the magnet.
    CoinCollected(go);
  } else if (go->CompareTag(kRaceOverTag)) {
    RaceFinished();
  }
}

// Chooses the sound by kind: QuantumPulse shares the magnet's, DoubleCoins plays nothing here, and
// a kind without its own case gets the general collectable sound. It runs before PowerupPickedUp,
// so the sound is heard even if that method then refuses the pickup.
void PlayerInteractions::PlayPickupSound(const Powerup& asset) {
  const bool hasHub = GameController::Current() != nullptr;
  switch (asset.powerupType) {
    case PowerupType::SpeedIncrease:
      if (hasHub) PlaySound(AudioType::BoostPU);
      break;
    case PowerupType::QuantumPulse:
    case PowerupType::Magnet:
      if (hasHub) PlaySound(AudioType::MagnetPU);
      break;
    case PowerupType::Shield:
      if (hasHub) PlaySound(AudioType::ShieldPU);
      break;
    case PowerupType::DoubleCoins:
      break;
    default:
      PlaySound(AudioType::collectableSFX);
      break;
  }
}

void PlayerInteractions::ObstacleAvoided(sky::GameObject* obstacle) {
  GameController* hub = GameController::Current();
  // The tutorial branch returns early, so a passed tutorial obstacle causes no look back, no
  // contact callback and no achievement report.
  if (ITrackManager::SinglePlayerTrack() && hub && hub->isTutorial) {
    // A tutorial obstacle, once passed, makes way for the next step.
    sky::Transform* parent = obstacle->transform()->parent();
    (parent ? parent->gameObject() : obstacle)->SetActive(false);
    if (ITutorialSteps* tutorial = sky::FindObjectOfType<ITutorialSteps>()) {
      tutorial->ReturnUI();
      tutorial->TutorialInteraction();
    }
    return;
  }
  // Draws of 1, 2 and 3 trigger the look back. With the upper bound left out, as the array indexes
  // in PlayerMovement need it, that is 3 of 9 draws, or one pass in three.
  if (SelectedMode() == GameModes::Endless && sky::Random::Range(1, 10) <= 3) {
    if (PlayerMovement* movement = GetComponent<PlayerMovement>()) movement->LookBack();
  }
  if (IObstacleContact* setup = obstacle->GetComponentInParent<IObstacleContact>()) {
    setup->ObstacleAvoided(gameObject());
  }
  // Without a hub the obstacle has still been told above; only the achievement report is dropped.
  if (!hub) return;
  ObstacleAvoidAchievement();
}

void PlayerInteractions::ObstacleHit(sky::GameObject* obstacle) {
  HealthScript* health = playerHealth.Get();
  PlayerMovement* movement = GetComponent<PlayerMovement>();
  // A player without a health component counts as not invincible, so the hit still shows.
  const auto invincible = [health] { return health && health->isInvincible; };
  if (!invincible() && movement) {
    // Only the device that owns the avatar applies the push, and only in a race. The hit animation
    // below is not limited to the owner.
    if (SelectedMode() == GameModes::Multiplayer && LocallyOwned()) {
      movement->AddForce(kRaceHitPushSeconds, PushDirection::Back);
    }
    if (!invincible()) movement->PlayHitAnimation();
  }
  GameController* hub = GameController::Current();
  // The slide back happens even when the player is invincible, and the return keeps the obstacle's
  // own sound and reaction from running.
  if (hub && hub->isTutorial) {
    // Obstacles do not act on the player while the tutorial teaches the controls.
    if (movement) movement->MovePlayerBack(kTutorialSlideBack);
    PlaySound(AudioType::BackHit);
    if (ITutorialSteps* tutorial = sky::FindObjectOfType<ITutorialSteps>()) tutorial->ShowMissHint();
    return;
  }
  // The sound is looked for on the obstacle, then below it, then above it, whereas the reaction
  // below is looked for without the children. An obstacle whose contact component sits on a child
  // can thus sound without reacting.
  if (IObstacleContact* sounding = FindOnSelfChildrenOrParents<IObstacleContact>(obstacle)) sounding->PlayHitSound();
  if (IObstacleContact* reacting = obstacle->GetComponentInParent<IObstacleContact>()) {
    reacting->OnPlayerInteraction(gameObject());
  }
}

void PlayerInteractions::CoinCollected(sky::GameObject* coin) {
  PlaySound(AudioType::collectableSFX);
  // The coin stays active for another 0.6 s while it shrinks, so its collider goes off first;
  // otherwise the same coin could trigger again on the way.
  if (sky::Collider* collider = coin->GetComponent<sky::Collider>()) collider->set_enabled(false);
  sky::Transform* coinTf = coin->transform();
  // Without a target the coin shrinks where it is, and it still counts.
  if (sky::Transform* target = coinTransform.Get()) {
    const sky::Vector3 goal = target->position();
    sky::DOLocalMoveX(coinTf, goal.x, kCoinFlySeconds);
    sky::DOLocalMoveY(coinTf, goal.y, kCoinFlySeconds);
  }
  // The callback runs later, when the coin may already be destroyed, so it holds a Ref and checks
  // it instead of keeping the raw pointer.
  sky::Ref<sky::GameObject> coinRef(coin);
  sky::DOScale(coinTf, kCoinShrinkScale, kCoinShrinkSeconds).OnComplete([coinRef] {
    if (sky::GameObject* c = coinRef.Get()) c->SetActive(false);
  });

  IRunScore* score = _scoreManager.Get();
  // Comes before the two reports, since both read the coin count back from this same score.
  if (score) score->UpdateCoinText();
  if (!GameController::Current()) return;
  // The count is reported before the baseline of the "no coins" run moves; keep the two calls in
  // this order.
  CoinAddAchievement();
  ResetCoinCollectAchivement();
}

// A missing score is reported as 0 coins; before Awake has made the record nothing is reported at
// all.
void PlayerInteractions::CoinAddAchievement() {
  IRunScore* score = _scoreManager.Get();
  if (config) AchievementReports::Coins(*config, score ? score->GetCoinsValue() : 0.0f);
}

void PlayerInteractions::ResetCoinCollectAchivement() {
  IRunScore* score = _scoreManager.Get();
  if (config) AchievementReports::ResetNoCoins(*config, score ? score->GetCoinsValue() : 0.0f);
}

void PlayerInteractions::ObstacleAvoidAchievement() { AchievementReports::ObstacleAvoided(avoidReport_, ObstaclesType::None); }

void PlayerInteractions::PowerupPickedUp(sky::GameObject* pickupObject) {
  PowerupPickup* pickup = pickupObject->GetComponent<PowerupPickup>();
  // Held by value, so the asset outlives whatever happens to the pickup or to a running effect
  // during this method.
  const std::shared_ptr<Powerup> asset = pickup ? pickup->powerup : nullptr;
  sky::GameObject* effectTemplate = asset ? asset->powerupEffect.Get() : nullptr;
  IPlayerEffect* templateEffect = effectTemplate ? effectTemplate->GetComponent<IPlayerEffect>() : nullptr;
  // Everything that can refuse the pickup is checked here, before the bar, the list or the pickup
  // object is touched, so a refused pickup changes nothing.
  if (!templateEffect) {
    sky::Log::Error(fmt::format("Power-up '{}' cannot be picked up: its effect template has no power-up effect",
                                asset ? asset->name() : pickupObject->name()));
    return;
  }
  // Set on the template before CopyEffect works from it, so the player is already known there when
  // the copy is made or run again.
  templateEffect->SetPlayerInteractionManager(this);
  // Chosen before a running copy of this kind ends below, so a restart runs on another copy, as a new one.
  sky::GameObject* spent = SpentEffect(effectTemplate);

  for (const sky::Ref<IPlayerEffect>& entry : currentPowerupList) {
    IPlayerEffect* running = entry.Get();
    // The match is by kind, but the ending is by asset: the first running effect of this kind is
    // found, then the effects sharing its asset are ended.
    if (running && running->EffectPowerup() && running->EffectPowerup()->powerupType == asset->powerupType) {
      // A second pickup of a running kind restarts it rather than stacking.
      EndEffectsByAsset(running->EffectPowerup().get());
      // Leaving the loop here is required: EndEffectsByAsset erases from currentPowerupList, which
      // invalidates the iterators and the entry reference.
      break;
    }
  }

  // Shown after the old effect has ended, because an end reported through OnPowerUpEnd takes down
  // the bar of that kind and would take the new one with it. In a race only the owner's device
  // shows the bar.
  if (ISinglePlayerController* controller = _gameplayController.Get()) {
    controller->UpdatePowerupBar(effectTemplate, asset->powerupDuration, asset->powerupType);
  } else if (LocallyOwned()) {
    if (IRaceController* race = _gameplayControllerMultiplayer.Get()) {
      race->UpdatePowerupBar(asset->powerupDuration, asset->powerupType);
    }
  }

  sky::GameObject* copy = CopyEffect(effectTemplate, spent, transform()->position() + playerEffectSpawnOffset,
                                     effectTemplate->transform()->rotation());
  if (copy) {
    currentPowerupList.emplace_back(copy->GetComponent<IPlayerEffect>());
    copy->transform()->SetParent(transform());
  }
  // Switched off rather than destroyed, and also when no copy could be made.
  pickupObject->SetActive(false);
}

// A copy is spent when it is inactive, not about to be destroyed and no longer in
// currentPowerupList. The last test matters because an inactive copy still listed has not reported
// its end.
sky::GameObject* PlayerInteractions::SpentEffect(const sky::GameObject* effectTemplate) {
  for (size_t i = 0; i < effectCopies_.size();) {
    sky::GameObject* copy = effectCopies_[i].copy.Get();
    if (!copy || !effectCopies_[i].original) {
      // Gone (an effect that destroys itself at its end): nothing to run again.
      effectCopies_[i] = effectCopies_.back();
      effectCopies_.pop_back();
      continue;
    }
    if (effectCopies_[i].original.Get() == effectTemplate && !copy->activeSelf() && !copy->IsDestroyPending()) {
      IPlayerEffect* effect = copy->GetComponent<IPlayerEffect>();
      const bool listed = std::any_of(currentPowerupList.begin(), currentPowerupList.end(),
                                      [effect](const sky::Ref<IPlayerEffect>& e) { return e.Get() == effect; });
      if (!listed) return copy;
    }
    ++i;
  }
  return nullptr;
}

sky::GameObject* PlayerInteractions::CopyEffect(sky::GameObject* effectTemplate, sky::GameObject* spent,
                                                sky::Vector3 position, sky::Quaternion rotation) {
  // If the spent copy cannot be run again, a new one is made below. A reused copy is already in
  // effectCopies_, so only new ones are recorded.
  if (spent) {
    if (sky::GameObject* again = sky::Reinstantiate(spent, effectTemplate, position, rotation)) return again;
  }
  sky::GameObject* copy = sky::Instantiate(effectTemplate, position, rotation);
  if (copy) effectCopies_.push_back({copy, effectTemplate});
  return copy;
}

void PlayerInteractions::EndEffectsByAsset(const Powerup* asset) {
  // Walked over a borrowed copy: ending an effect changes the list, and a restart must not allocate.
  sky::ScratchList<sky::Ref<IPlayerEffect>> snapshot;
  snapshot->assign(currentPowerupList.begin(), currentPowerupList.end());
  for (const sky::Ref<IPlayerEffect>& entry : *snapshot) {
    IPlayerEffect* effect = entry.Get();
    // Compares the asset's address, so two assets of the same kind are told apart. An effect
    // already destroyed by an earlier step reads as null and is skipped.
    if (effect && effect->EffectPowerup().get() == asset) effect->DestroyPowerup();
  }
  DropDestroyedEntries();
}

// Removes entries that are dead or waiting for destruction, on the component or on its object. An
// ended effect that merely went inactive is kept here and leaves the list through OnPowerUpEnd.
void PlayerInteractions::DropDestroyedEntries() {
  std::erase_if(currentPowerupList, [](const sky::Ref<IPlayerEffect>& e) {
    auto* p = dynamic_cast<sky::Component*>(e.Get());
    return !p || p->IsDestroyPending() || p->gameObject()->IsDestroyPending();
  });
}

// An effect calls this at its end. Its entry goes first, which is what lets SpentEffect offer the
// copy again, then both controllers are asked to drop the bar for its kind.
void PlayerInteractions::OnPowerUpEnd(IPlayerEffect* incomingPowerup) {
  if (!sky::Ref<IPlayerEffect>(incomingPowerup)) return;
  auto it = std::find_if(currentPowerupList.begin(), currentPowerupList.end(),
                         [incomingPowerup](const sky::Ref<IPlayerEffect>& e) { return e.Get() == incomingPowerup; });
  if (it != currentPowerupList.end()) currentPowerupList.erase(it);
  const std::shared_ptr<Powerup>& asset = incomingPowerup->EffectPowerup();
  // An effect without an asset still goes through the removal, under the kind None.
  const PowerupType type = asset ? asset->powerupType : PowerupType::None;
  if (ISinglePlayerController* controller = _gameplayController.Get()) controller->RemovePowerUpBar(type);
  if (IRaceController* race = _gameplayControllerMultiplayer.Get()) race->RemovePowerUpBar(type);
}

// Takes over an effect of the given kind without a pickup object. The copy starts at the player's
// own position, without playerEffectSpawnOffset.
void PlayerInteractions::InstantiatePowerUpOnSnatch(IPlayerEffect* PowerupToSpawn) {
  if (!sky::Ref<IPlayerEffect>(PowerupToSpawn) || !PowerupToSpawn->EffectPowerup()) return;
  // A copy of the pointer, so the asset stays valid even if PowerupToSpawn ends while this runs.
  const std::shared_ptr<Powerup> asset = PowerupToSpawn->EffectPowerup();
  sky::GameObject* effectTemplate = asset->powerupEffect.Get();
  IPlayerEffect* templateEffect = effectTemplate ? effectTemplate->GetComponent<IPlayerEffect>() : nullptr;
  if (!templateEffect) {
    sky::Log::Error(fmt::format("Power-up '{}' cannot be taken over: its effect template has no power-up effect",
                                asset->name()));
    return;
  }
  templateEffect->SetPlayerInteractionManager(this);
  sky::GameObject* spent = SpentEffect(effectTemplate);

  if (ISinglePlayerController* controller = _gameplayController.Get()) {
    controller->UpdatePowerupBar(effectTemplate, asset->powerupDuration, asset->powerupType);
  } else if (LocallyOwned()) {
    sky::Log::Info("Updating UI");
    if (IRaceController* race = _gameplayControllerMultiplayer.Get()) {
      race->UpdatePowerupBar(asset->powerupDuration, asset->powerupType);
    }
  }

  sky::GameObject* copy =
      CopyEffect(effectTemplate, spent, transform()->position(), effectTemplate->transform()->rotation());
  if (!copy) return;
  IPlayerEffect* effect = copy->GetComponent<IPlayerEffect>();
  // The new copy joins the list only after this call; listed earlier, it would share the asset
  // being ended and be ended itself.
  EndEffectsByAsset(effect ? effect->EffectPowerup().get() : nullptr);
  currentPowerupList.emplace_back(effect);
  copy->transform()->SetParent(transform());
}

void PlayerInteractions::DestroyAllCurrentPowerups() {
  // Walked over a borrowed copy: ending an effect changes the list, and a restart must not allocate.
  sky::ScratchList<sky::Ref<IPlayerEffect>> snapshot;
  snapshot->assign(currentPowerupList.begin(), currentPowerupList.end());
  for (const sky::Ref<IPlayerEffect>& entry : *snapshot) {
    IPlayerEffect* effect = entry.Get();
    // Ending one effect may have destroyed another in the snapshot.
    if (!effect) continue;
    if (IRaceController* race = _gameplayControllerMultiplayer.Get()) {
      race->RemovePowerUpBar(effect->EffectPowerup() ? effect->EffectPowerup()->powerupType : PowerupType::None);
    }
    // The list is not pruned here: entries leave through OnPowerUpEnd, or at the next
    // DropDestroyedEntries if they were destroyed.
    effect->DestroyPowerup();
  }
}

void PlayerInteractions::RaceFinished() {
  // The other racer's copy crossing the line here decides nothing: its own device reports its finish.
  if (!LocallyOwned()) return;
  if (sky::RealtimeRoom* room = sky::Realtime::CurrentRoom()) {
    // Stays false when the property is missing or unreadable, so the race then counts as still
    // open.
    bool ended = false;
    if (const sky::RpcValue* flag = room->GetProperty(race::kHasRaceEnded)) {
      if (!ParseBoolText(sky::RpcValueToString(*flag), ended)) {
        sky::Log::Warning(fmt::format("Room property {} is not a boolean; the finish counts", race::kHasRaceEnded));
      }
    }
    // The first finisher marks the race as over (only while nobody has). The mark keeps nobody from claiming
    // the finish, though: any player can write a property, and who came first is the room server's order of
    // the claims, which the race controller reads.
    if (!ended) {
      // A local copy with the mark added; it is not what is sent to the room.
      myCustomProperties = room->CustomProperties;
      myCustomProperties[race::kHasRaceEnded] = true;
      // Only this key goes back; the rest of the table is the room's and the server's.
      room->SetCustomProperties({{race::kHasRaceEnded, true}}, {{race::kHasRaceEnded, false}});
    }
  }
  // Sent whether or not the mark was already set, and also when there is no current room.
  if (IRaceController* race = _gameplayControllerMultiplayer.Get()) race->HitGameEndRPC();
}

// Covers the configured members only; the run-time ones are filled by Awake or during play.
void PlayerInteractions::Fields(sky::FieldVisitor& v) {
  v("playerEffectSpawnOffset", playerEffectSpawnOffset);
  v("coinTransform", coinTransform);
  v("instaKill", instaKill);
}

}  // namespace skyvane
