// The sound controller as the game meets it: created by the hub, music and effects from the "Sound Manager"
// asset on their own sources, the settings muting them, and the doors rotating the gameplay tracks.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/AudioSrcToggle.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "game/core/SoundController.h"
#include "game/core/SoundManager.h"
#include "tests/audio/TestSound.h"
#include "tests/game_sound_save/SoundSaveFixture.h"

namespace skyvane {
namespace {

using sky::AudioPlayRecord;

// Every clip field of the asset, each given a clip of its own name under resources/Sounds.
const char* const kMusicFields[] = {"main_bg_sound", "main_gameplay_sound", "gameover_sound"};
// The order matters: the rotation test expects track1, track2, track0, and WriteSoundManager picks
// out the first entry to place the commas.
const char* const kTrackClips[] = {"track0", "track1", "track2"};
// Each string serves both as the JSON field name and as the clip's file name, so its spelling and
// case must match the asset's fields and the table in EachSoundPlaysItsClipOnItsSource.
const char* const kEffectFields[] = {"click_SFX",     "swipe_SFX",     "jump_SFX",  "collectable_SFX", "doorOpen_SFX",
                                     "collision_SFX", "droneFire_SFX", "slide_SFX", "Magnet_SFX",      "Shield_SFX",
                                     "Boost_SFX",     "NFTSwitch_SFX", "BackHit",   "PulserHit",       "SingleBladeHit",
                                     "MetalHit",      "Bodyhit",       "Drillhit"};

// Tests write the asset and set the preferences before StartGame, because the controller takes up
// both when it starts. Clips are told apart by their resource path, such as "Sounds/jump_SFX", in
// the play records and in the live voices.
class SoundControllerTest : public test::SoundSaveTest {
 protected:
  // Clips of 0.25 s: long enough to be playing when checked, short enough to end within a few frames.
  void WriteClip(const std::string& name, double seconds = 0.25) {
    // At 8000 samples a second, 0.25 s comes to 2000 samples.
    sky::test::WriteFile(content.path() / "resources" / "Sounds" / (name + ".wav"),
                         sky::test::MakeWav(sky::test::Sine(static_cast<int>(8000 * seconds), 40, 0.5), 8000, 1, 16));
  }

  void WriteSoundManager(bool withTracks = true) {
    // The object is opened with its type and index so that each later entry can begin with a
    // comma.
    std::string json = R"({"type": "SoundManager", "currentTrackIndex": 0)";
    for (const char* f : kMusicFields) {
      WriteClip(f);
      // The argument {0} is used twice, which ties a field to the clip of the same name; a clip
      // heard later therefore identifies the field it came from.
      json += fmt::format(R"(, "{0}": "Sounds/{0}")", f);
    }
    for (const char* f : kEffectFields) {
      WriteClip(f);
      json += fmt::format(R"(, "{0}": "Sounds/{0}")", f);
    }
    json += R"(, "soundTracks": [)";
    if (withTracks) {
      for (const char* t : kTrackClips) {
        WriteClip(t);
        // Comparing pointers is enough here, since t is copied out of the same array. The first
        // track gets no comma in front.
        json += fmt::format(R"({}"Sounds/{}")", t == kTrackClips[0] ? "" : ", ", t);
      }
    }
    json += "]}";
    WriteContent("resources/Sound Manager.json", json);
  }

  // The controller the hub's first frame creates.
  SoundController* StartGame() {
    // Asking for the instance brings the hub into being, and the step lets it run the frame in
    // which it makes the controller. The menu music has already been recorded once when this
    // returns.
    GameController* gc = GameController::Instance();
    Step();
    return gc->_soundController.Get();
  }

  // Gives the first live voice playing the clip, or null if none is. Look it up again after a Step
  // instead of keeping the pointer, because voices end and the list changes.
  const sky::HeadlessAudioBackend::Voice* VoiceOf(const std::string& clip) const {
    for (const auto& v : out.voices())
      if (v.clip->name() == clip) return &v;
    return nullptr;
  }
};

TEST_F(SoundControllerTest, HubCreatesTheControllerWithBothSourcesAndMenuMusic) {
  WriteSoundManager();
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->gameObject()->name(), "SoundController");
  EXPECT_EQ(sc->gameObject()->scene().name(), "DontDestroyOnLoad");
  ASSERT_TRUE(sc->mainSource && sc->sfxSource);
  // Both sources sit on the controller's own object but must be two components, since music
  // changes its source's volume, loop and clip, and effects must not be affected by that.
  EXPECT_EQ(sc->mainSource->gameObject(), sc->gameObject());
  EXPECT_EQ(sc->sfxSource->gameObject(), sc->gameObject());
  EXPECT_NE(sc->mainSource.Get(), sc->sfxSource.Get());
  EXPECT_FLOAT_EQ(sc->sfxSource->volume(), 0.55f);

  auto plays = Plays();
  // Starting the game plays the menu music and nothing else.
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "Sounds/main_bg_sound");
  EXPECT_FLOAT_EQ(plays[0].volume, 0.55f);
  EXPECT_TRUE(plays[0].loop);
  EXPECT_FALSE(plays[0].mute);
  EXPECT_EQ(sc->_soundManager, sky::Resources::Load<SoundManager>("Sound Manager"))
      << "the controller holds the shared asset, so its track index outlives scene loads";

  auto* second = sky::GameObject::Create("SoundController")->AddComponent<SoundController>();
  EXPECT_EQ(second, nullptr) << "a second controller removes its own object at once";
  EXPECT_EQ(GameController::Instance()->_soundController.Get(), sc);
  // The records were not cleared since the start, so the one play counted is still the first
  // controller's menu music.
  EXPECT_EQ(Plays().size(), 1u) << "and plays nothing";
}

TEST_F(SoundControllerTest, EachSoundPlaysItsClipOnItsSource) {
  WriteSoundManager();
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  // The music flag selects the expected route: true means a normal play on the main source, false
  // a one-shot on the effects source.
  struct Row {
    AudioType type;
    const char* field;
    bool music;
    float volume;
    bool loop;
  };
  // Game-over music is the one row at full volume without a loop. The effect rows come after it
  // and still expect 0.55, which shows that the main source's settings do not leak into the
  // effects source. Some types differ in name from their field, such as ElectricHit with
  // PulserHit.
  const Row rows[] = {
      {AudioType::menuBg, "main_bg_sound", true, 0.55f, true},
      {AudioType::gamePlayBg, "main_gameplay_sound", true, 0.55f, true},
      {AudioType::gameOverBg, "gameover_sound", true, 1.0f, false},
      {AudioType::clickSFX, "click_SFX", false, 0.55f, false},
      {AudioType::swipeSFX, "swipe_SFX", false, 0.55f, false},
      {AudioType::slideSFX, "slide_SFX", false, 0.55f, false},
      {AudioType::jumpSFX, "jump_SFX", false, 0.55f, false},
      {AudioType::doorOpenSFX, "doorOpen_SFX", false, 0.55f, false},
      {AudioType::collectableSFX, "collectable_SFX", false, 0.55f, false},
      {AudioType::collisionSFX, "collision_SFX", false, 0.55f, false},
      {AudioType::droneFireSFX, "droneFire_SFX", false, 0.55f, false},
      {AudioType::BoostPU, "Boost_SFX", false, 0.55f, false},
      {AudioType::MagnetPU, "Magnet_SFX", false, 0.55f, false},
      {AudioType::ShieldPU, "Shield_SFX", false, 0.55f, false},
      {AudioType::nftSwitch, "NFTSwitch_SFX", false, 0.55f, false},
      {AudioType::BackHit, "BackHit", false, 0.55f, false},
      {AudioType::ElectricHit, "PulserHit", false, 0.55f, false},
      {AudioType::BladeHit, "SingleBladeHit", false, 0.55f, false},
      {AudioType::MetalHit, "MetalHit", false, 0.55f, false},
      {AudioType::BodyHit, "Bodyhit", false, 0.55f, false},
      {AudioType::DrillHit, "Drillhit", false, 0.55f, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(AudioTypeName(row.type));
    // Clearing the records makes the count of 1 below belong to this row. It leaves the voices
    // sounding, hence the wait after the loop.
    out.ClearRecords();
    sc->PlayAudio(row.type);
    auto plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, std::string("Sounds/") + row.field);
    EXPECT_EQ(plays[0].oneShot, !row.music);
    EXPECT_FLOAT_EQ(plays[0].volume, row.volume);
    EXPECT_EQ(plays[0].loop, row.loop);
    if (row.music) {
      // Music also becomes the main source's clip, so the source can be asked about it later.
      EXPECT_EQ(sc->mainSource->clip()->name(), plays[0].clip);
    }
  }

  out.ClearRecords();
  // The table's 21 types take up 0 to 20, so 21 and -1 lie just outside on either side.
  sc->PlayAudio(static_cast<AudioType>(21));
  sc->PlayAudio(static_cast<AudioType>(-1));
  EXPECT_TRUE(out.records().empty()) << "values outside the list play nothing";

  // Effects overlap instead of cutting each other off.
  Step(30);  // let the table's sounds end
  sc->PlayAudio(AudioType::collectableSFX);
  sc->PlayAudio(AudioType::collectableSFX);
  // This counts live voices and not play records, so both have to be sounding at the same time.
  EXPECT_EQ(std::count_if(out.voices().begin(), out.voices().end(),
                          [](const auto& v) { return v.clip->name() == "Sounds/collectable_SFX"; }),
            2);
}

TEST_F(SoundControllerTest, ClickFollowsTheSoundSettingEvenWhenTheSourceWasUnmuted) {
  WriteSoundManager();
  // 1 means off, and it must be set before the start for the source to come up muted.
  GamePreferences::SetSound(1);
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  EXPECT_TRUE(sc->sfxSource->mute());
  // Now the two controls disagree: the source is audible while the stored setting still says off.
  // A click has to obey the setting.
  sc->MuteSound(false);
  out.ClearRecords();

  sc->PlayClickSFX();
  sc->PlayAudio(AudioType::clickSFX);
  // A refused click leaves no record at all, unlike a play on a muted source, which is recorded
  // with its mute flag set.
  EXPECT_TRUE(Plays().empty());
  sc->PlayAudio(AudioType::jumpSFX);
  ASSERT_EQ(Plays().size(), 1u) << "other effects only follow the source's mute";
  EXPECT_FALSE(Plays()[0].mute);

  // The setting is read at each click, so the change works without a restart or a call to
  // MuteSound. The jump is still record 0, which makes the click record 1.
  GamePreferences::SetSound(0);
  sc->PlayClickSFX();
  ASSERT_EQ(Plays().size(), 2u);
  EXPECT_EQ(Plays()[1].clip, "Sounds/click_SFX");
}

TEST_F(SoundControllerTest, SettingsOffAtStartUpMuteBothSourcesAndUnmutingDoesNotRestart) {
  WriteSoundManager();
  // Both settings are off before the controller exists, so this covers the mute applied at
  // start-up and not a later call.
  GamePreferences::SetMusic(1);
  GamePreferences::SetSound(1);
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  EXPECT_TRUE(sc->mainSource->mute());
  EXPECT_TRUE(sc->sfxSource->mute());
  const auto* menu = VoiceOf("Sounds/main_bg_sound");
  ASSERT_NE(menu, nullptr) << "the menu music runs, unheard";
  EXPECT_TRUE(menu->mute);
  // The id is copied because the voice pointer may not outlive the steps below.
  sky::VoiceId menuVoice = menu->id;

  sc->PlayAudio(AudioType::jumpSFX);
  ASSERT_NE(VoiceOf("Sounds/jump_SFX"), nullptr);
  EXPECT_TRUE(VoiceOf("Sounds/jump_SFX")->mute);

  Step(5);
  // Storing the setting does not reach a running source by itself, so MuteMusic is called as well.
  GamePreferences::SetMusic(0);
  sc->MuteMusic(false);
  menu = VoiceOf("Sounds/main_bg_sound");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->id, menuVoice) << "the same voice goes on";
  EXPECT_FALSE(menu->mute);
  // The two plays are the menu music and the jump; a restart of the music on unmuting would make
  // three.
  EXPECT_EQ(Plays().size(), 2u) << "nothing was started again";
}

TEST_F(SoundControllerTest, DoorsRotateTheTracksKeepingTheLoopAndTheMenuStartsOver) {
  WriteSoundManager();
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  // Gameplay music comes from its own field and not from the track list, so the index is still 0
  // when the first door opens.
  sc->PlayAudio(AudioType::gamePlayBg);
  std::vector<std::string> heard;
  // The index moves on before the clip is taken: 0 to 1, 2, back to 0, then 1. Four doors over
  // three tracks are enough to pass the wrap.
  for (int door = 0; door < 4; ++door) {
    out.ClearRecords();
    sc->ChangeTrack();
    ASSERT_EQ(Plays().size(), 1u);
    heard.push_back(Plays()[0].clip);
    EXPECT_TRUE(Plays()[0].loop) << "looping stays as gamePlayBg left it";
    EXPECT_FALSE(Plays()[0].oneShot);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"Sounds/track1", "Sounds/track2", "Sounds/track0", "Sounds/track1"}));
  EXPECT_EQ(sc->_soundManager->currentTrackIndex, 1);

  // Menu music puts the shared index back to 0. Without that, the next door would go from 1 to 2
  // and play track2.
  sc->PlayAudio(AudioType::menuBg);
  EXPECT_EQ(sc->_soundManager->currentTrackIndex, 0);
  out.ClearRecords();
  sc->ChangeTrack();
  EXPECT_EQ(Plays().at(0).clip, "Sounds/track1");
}

TEST_F(SoundControllerTest, GameOverMusicPlaysOnceThenGameplayMusicLoopsAgain) {
  WriteSoundManager();
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  sc->PlayAudio(AudioType::gameOverBg);
  // Three frames are about 0.05 s, well inside the 0.25 s clip.
  Step(3);
  EXPECT_TRUE(sc->mainSource->isPlaying());
  Step(30);  // half a second against a clip of a quarter
  EXPECT_FALSE(sc->mainSource->isPlaying());

  sc->PlayAudio(AudioType::gamePlayBg);
  // Game-over music left the same source at full volume with looping off, so gameplay music has to
  // set both again.
  EXPECT_FLOAT_EQ(sc->mainSource->volume(), 0.55f);
  EXPECT_TRUE(sc->mainSource->loop());
  // Sixty frames are about a second, four times the clip's length, so the source can still be
  // playing only if it loops.
  Step(60);
  EXPECT_TRUE(sc->mainSource->isPlaying());
}

// Calls GetNextClip on a bare asset, with no controller or sound output involved.
TEST(SoundManagerTracks, NextClipWrapsAndSurvivesOddAssets) {
  auto clip = [](const char* name) { return sky::AudioClip::FromPcm(name, 8000, 1, std::vector<int16_t>(80, 1000)); };
  SoundManager m;
  m.soundTracks = {clip("a"), clip("b")};
  struct Row {
    int32_t indexBefore;
    const char* expected;
    int32_t indexAfter;
  };
  // The index is raised by one and falls back to 0 when the result is outside the list. With two
  // clips, 0 gives 1, 1 gives 2 and wraps to 0, 7 gives 8 and wraps, and -5 gives -4 and also
  // lands on 0.
  const Row rows[] = {{0, "b", 1}, {1, "a", 0}, {7, "a", 0}, {-5, "a", 0}, {-1, "a", 0}};
  for (const Row& row : rows) {
    m.currentTrackIndex = row.indexBefore;
    auto next = m.GetNextClip();
    ASSERT_TRUE(next) << row.indexBefore;
    EXPECT_EQ(next->name(), row.expected) << row.indexBefore;
    EXPECT_EQ(m.currentTrackIndex, row.indexAfter) << row.indexBefore;
  }
  m.soundTracks.clear();
  m.currentTrackIndex = 0;
  // An empty list yields null and leaves the index as it was, so callers have to check the clip
  // before playing it.
  EXPECT_EQ(m.GetNextClip(), nullptr);
  EXPECT_EQ(m.currentTrackIndex, 0);
}

TEST_F(SoundControllerTest, WithoutTheAssetNothingPlaysAndItIsSaidOnce) {
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->_soundManager, nullptr);
  // Goes through each type value, so each one must cope with the null asset.
  for (int32_t t = 0; t < kAudioTypeCount; ++t) sc->PlayAudio(static_cast<AudioType>(t));
  sc->ChangeTrack();
  sc->MuteMusic(true);
  sc->MuteSound(true);
  Step();
  EXPECT_TRUE(out.records().empty());
  // The loop, the track change and the mutes all ran without the asset, yet the message appears a
  // single time, and not at error level.
  EXPECT_EQ(log.Count("No \"Sound Manager\" asset was found"), 1);
  EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0);
}

TEST_F(SoundControllerTest, AnAssetWithGapsPlaysWhatItHasAndNamesEachGapOnce) {
  WriteClip("menu");
  WriteClip("jump");
  // Two fields are filled; the other clips and the track list are left out and load as null and
  // empty.
  WriteContent("resources/Sound Manager.json",
               R"({"type": "SoundManager", "main_bg_sound": "Sounds/menu", "jump_SFX": "Sounds/jump"})");
  SoundController* sc = StartGame();
  ASSERT_NE(sc, nullptr);
  // Three rounds show that a gap is reported the first time and passed over quietly afterwards,
  // while the jump between the gaps still plays in each round.
  for (int i = 0; i < 3; ++i) {
    sc->PlayAudio(AudioType::BladeHit);
    sc->PlayAudio(AudioType::jumpSFX);
    sc->ChangeTrack();
  }
  std::vector<std::string> clips;
  for (const auto& p : Plays()) clips.push_back(p.clip);
  // The menu music from the start comes first, then one jump per round; BladeHit and ChangeTrack
  // add nothing.
  EXPECT_EQ(clips, (std::vector<std::string>{"Sounds/menu", "Sounds/jump", "Sounds/jump", "Sounds/jump"}));
  EXPECT_EQ(log.Count("has no clip for BladeHit"), 1);
  EXPECT_EQ(log.Count("lists no gameplay tracks"), 1);
  EXPECT_TRUE(sc->mainSource->isPlaying()) << "with no track to change to, the music goes on";
}

TEST_F(SoundControllerTest, AudioSrcToggleMutesItsSourceOnceWhenSoundIsOff) {
  WriteClip("hum", 2.0);
  WriteContent("prefabs/Hum.json", R"({"name": "Hum", "components": [
      {"type": "AudioSource", "clip": "Sounds/hum", "loop": true}, {"type": "AudioSrcToggle"}]})");
  for (bool soundOn : {true, false}) {
    SCOPED_TRACE(soundOn);
    GamePreferences::SetSound(soundOn ? 0 : 1);
    sky::GameObject* hum = sky::Instantiate(sky::Resources::LoadPrefab("Hum"));
    ASSERT_NE(hum, nullptr);
    // The component applies the setting on its first frame. Muting does not stop the source, which
    // keeps playing silently.
    Step();
    auto* source = hum->GetComponent<sky::AudioSource>();
    EXPECT_EQ(source->mute(), !soundOn);
    EXPECT_TRUE(source->isPlaying());

    // Flips the setting to the opposite of what the object started with, so a component that read
    // it again would change its mute here.
    GamePreferences::SetSound(soundOn ? 1 : 0);
    Step();
    EXPECT_EQ(source->mute(), !soundOn) << "later changes of the setting do not reach it";
    // The object is gone after the next step, so the second pass starts without the first one's
    // hum.
    sky::Destroy(hum);
    Step();
  }

  GamePreferences::SetSound(1);
  // An object without a source gets a log line naming it and carries on.
  sky::GameObject::Create("Lonely")->AddComponent<AudioSrcToggle>();
  Step();
  EXPECT_TRUE(log.Contains("AudioSrcToggle on \"Lonely\" has no audio source"));
}

}  // namespace
}  // namespace skyvane
