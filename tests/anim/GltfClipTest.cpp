// Clips read from glTF files: several named animations per file, node paths, the mirror into our axes,
// the three interpolations, and files that must be refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "platform/anim/ClipLibrary.h"
#include "platform/anim/GltfAnimationLoader.h"
#include "platform/core/Log.h"
#include "tests/anim/GltfTestModel.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

using test::TestAnimation;
using test::TestTrack;

// Returns the first channel with this path and property, or null. The pointer leads into `clip`,
// so it is valid only while the clip and its channel list stay unchanged.
const AnimationChannel* Find(const AnimationClip& clip, const std::string& path, AnimationProperty prop) {
  for (const auto& c : clip.channels)
    if (c.path == path && c.property == prop) return &c;
  return nullptr;
}

// Raise passes -1 and gets no loop mark in the file, Spin passes 1 and is marked as looping. The
// "weights" track on the root is there to be left out by the loader. Other tests use these
// animations too, so changing a key here changes their expectations.
std::vector<TestAnimation> SampleAnimations() {
  // The sine and cosine of 45 degrees: the quaternion (0, s, 0, s) is a turn of 90 degrees about
  // y.
  const float s = 0.70710678f;
  return {
      {"Raise", {{test::kArm, "translation", "LINEAR", {0, 1}, {0, 0, 0, 1, 2, 3}}}, -1},
      {"Spin",
       {{test::kArm, "rotation", "STEP", {0, 0.5f}, {0, 0, 0, 1, 0, s, 0, s}},
        {test::kLeg, "scale", "LINEAR", {0, 2}, {1, 1, 1, 3, 3, 3}},
        {test::kRoot, "weights", "LINEAR", {0, 1}, {0, 0, 0, 1, 1, 1}}},
       1},
  };
}

// The parameter chooses the container: true writes a binary .glb, false a text .gltf.
class GltfClipTest : public ::testing::TestWithParam<bool> {};

TEST_P(GltfClipTest, ReadsEveryNamedAnimationInEngineAxes) {
  test::TempDir dir;
  const std::string file = (dir.path() / (GetParam() ? "model.glb" : "model.gltf")).string();
  ASSERT_TRUE(test::WriteTestModel(file, SampleAnimations(), GetParam()));

  std::vector<AnimationClip> clips;
  ASSERT_TRUE(GltfAnimationLoader::LoadFile(file, clips));
  ASSERT_EQ(clips.size(), 2u);

  const AnimationClip& raise = clips[0];
  EXPECT_EQ(raise.name, "Raise");
  EXPECT_FALSE(raise.loop);
  EXPECT_FLOAT_EQ(raise.length, 1.0f);
  const AnimationChannel* arm = Find(raise, "Root/Arm", AnimationProperty::Translation);
  ASSERT_NE(arm, nullptr);
  // glTF's +x is our -x.
  Vector4 half = arm->Sample(0.5f);
  // Halfway between the keys (0, 0, 0) and (1, 2, 3) lies (0.5, 1, 1.5); the mirror flips the sign
  // of x and leaves y and z alone.
  EXPECT_NEAR(half.x, -0.5f, 1e-5f);
  EXPECT_NEAR(half.y, 1.0f, 1e-5f);
  EXPECT_NEAR(half.z, 1.5f, 1e-5f);
  Vector4 after = arm->Sample(5.0f);  // past the last key holds it
  EXPECT_NEAR(after.x, -1.0f, 1e-5f);

  const AnimationClip& spin = clips[1];
  EXPECT_EQ(spin.name, "Spin");
  EXPECT_TRUE(spin.loop);
  // The clip lasts as long as its longest channel: the rotation ends at 0.5 s, the scale at 2 s.
  EXPECT_FLOAT_EQ(spin.length, 2.0f);
  EXPECT_EQ(spin.channels.size(), 2u) << "morph weights are not ours to play";
  const AnimationChannel* rot = Find(spin, "Root/Arm", AnimationProperty::Rotation);
  ASSERT_NE(rot, nullptr);
  // The two samples lie just before and exactly on the second key. A stepped channel keeps the
  // first value up to that key and takes the new one at the key itself.
  Vector4 early = rot->Sample(0.49f), late = rot->Sample(0.5f);
  EXPECT_EQ((Quaternion{early.x, early.y, early.z, early.w}), Quaternion::identity()) << "step holds the key";
  // 90 degrees about glTF's y is -90 about ours once x is mirrored.
  EXPECT_EQ((Quaternion{late.x, late.y, late.z, late.w}), Quaternion::AngleAxis(-90.0f, Vector3::up()));
  const AnimationChannel* scale = Find(spin, "Root/Leg", AnimationProperty::Scale);
  ASSERT_NE(scale, nullptr);
  // Halfway from 1 to 3. Scale is not negated by the mirror.
  EXPECT_NEAR(scale->Sample(1.0f).x, 2.0f, 1e-5f);
}

// Runs the same expectations on both containers, so text and binary files must give identical
// clips.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, GltfClipTest, ::testing::Values(false, true));

TEST(AnimationChannelTest, CubicSplineFollowsHermiteAndLinearRotationSlerps) {
  AnimationChannel cubic;
  cubic.property = AnimationProperty::Translation;
  cubic.interpolation = CurveInterpolation::CubicSpline;
  cubic.times = {0.0f, 2.0f};
  // key: in-tangent, value, out-tangent
  cubic.values = {0, 0, 0, 0, 0, 0, 1, 0, 0,  //
                  0, 0, 0, 4, 0, 0, 0, 0, 0};
  // A cubic key takes nine floats, three vectors of three, so two keys need the 18 values given
  // above.
  ASSERT_TRUE(cubic.IsValid());
  // s = 0.5: h00 = 0.5, h10 = 0.125 (times span 2 x tangent 1), h01 = 0.5 -> 0.25 + 2.0
  EXPECT_NEAR(cubic.Sample(1.0f).x, 2.25f, 1e-5f);

  AnimationChannel rot;
  rot.property = AnimationProperty::Rotation;
  // Interpolation is left at its default, which has to be linear for the 45 degrees expected
  // halfway through the turn.
  rot.times = {0.0f, 1.0f};
  Quaternion a = Quaternion::identity(), b = Quaternion::AngleAxis(90.0f, Vector3::up());
  rot.values = {a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w};
  Vector4 q = rot.Sample(0.5f);
  EXPECT_EQ((Quaternion{q.x, q.y, q.z, q.w}), Quaternion::AngleAxis(45.0f, Vector3::up()));
}

TEST(GltfRefusalTest, BadFilesFailWithAnErrorLine) {
  test::TempDir dir;
  const std::string good = (dir.path() / "good.glb").string();
  ASSERT_TRUE(test::WriteTestModel(good, SampleAnimations(), true));
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Cut from a file known to be well formed, so the missing half is the only thing wrong with it.
  dir.Write("truncated.glb", bytes.substr(0, bytes.size() / 2));
  // 64 bytes, as many as the glTF below declares. The buffer exists with the right size, so the
  // refusal must come from its path leading out of the model's folder.
  dir.Write("secret.bin", std::string(64, '\0'));
  dir.Write("sub/escape.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../secret.bin","byteLength":64}]})");
  // A key count chosen so that (count - 1) * stride wraps to a small number in 64 bits: it used to pass the
  // bounds test and abort in the allocation.
  const std::string text = (dir.path() / "text.gltf").string();
  ASSERT_TRUE(test::WriteTestModel(text, SampleAnimations(), false));
  std::ifstream textIn(text);
  std::string json((std::istreambuf_iterator<char>(textIn)), std::istreambuf_iterator<char>());
  std::regex firstCount(R"re("count"\s*:\s*2\b)re");
  // Without a match the replacement below would return the text unchanged, and an intact file
  // would be tested.
  ASSERT_TRUE(std::regex_search(json, firstCount));
  // The number is 2^62 + 1, so (count - 1) * 4 bytes is 2^64, which wraps to 0. Just the first
  // match is replaced, so one accessor is spoiled and the others stay intact.
  dir.Write("huge.gltf", std::regex_replace(json, firstCount, "\"count\": 4611686018427387905",
                                            std::regex_constants::format_first_only));

  {
    LogCapture log;
    std::vector<AnimationClip> clips;
    // The return value is not checked: what counts is that nothing is thrown and that the bad
    // channel is skipped with a message.
    EXPECT_NO_THROW(GltfAnimationLoader::LoadFile((dir.path() / "huge.gltf").string(), clips));
    EXPECT_TRUE(log.Contains("channel skipped: accessor reads past its buffer")) << ::testing::PrintToString(log.Texts());
  }

  for (const std::string name : {"missing.glb", "truncated.glb", "sub/escape.gltf"}) {
    LogCapture log;
    // Starts with one clip in the list, so finding it empty afterwards shows that a failed load
    // clears what the caller passed in.
    std::vector<AnimationClip> clips{AnimationClip{}};
    EXPECT_FALSE(GltfAnimationLoader::LoadFile((dir.path() / name).string(), clips)) << name;
    EXPECT_TRUE(clips.empty()) << name;
    EXPECT_GE(log.CountLevel(LogLevel::Error), 1) << name;
  }
}

TEST(ClipLibraryTest, LoadsAFileOnceAndKeepsPathsInsideItsRoot) {
  test::TempDir dir;
  ASSERT_TRUE(test::WriteTestModel((dir.path() / "avatar.glb").string(), SampleAnimations(), true));
  ClipLibrary library(dir.path().string());
  auto spin = library.Get("avatar.glb", "Spin");
  ASSERT_NE(spin, nullptr);
  // Compares pointers, not contents: both calls must hand out the same clip object.
  EXPECT_EQ(library.Get("avatar.glb", "Spin"), spin) << "shared, not read again";

  LogCapture log;
  EXPECT_EQ(library.Get("avatar.glb", "Nope"), nullptr);
  EXPECT_TRUE(log.Contains("has no animation named \"Nope\""));
  // A climb to the parent, an absolute path, a climb hidden behind a folder name, and a backslash.
  // Each must be refused for its form, before it matters whether such a file exists.
  for (const char* bad : {"../avatar.glb", "/etc/passwd", "a/../../avatar.glb", "a\\b.glb"}) {
    // Removes the previous path's refusal, which would otherwise satisfy the check for this one.
    log.Clear();
    EXPECT_EQ(library.Get(bad, "Spin"), nullptr) << bad;
    EXPECT_TRUE(log.Contains("refused model path")) << bad;
  }
}

}  // namespace
}  // namespace sky
