// The content builder on hand-made source folders: a model becomes meshes the engine loads the way they were
// described, an environment becomes a bundle its catalogue vouches for, and faulty sources fail the build with
// the file and the fault named.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/anim/GltfAnimationLoader.h"
#include "platform/content/CatalogFile.h"
#include "platform/content/Sha256.h"
#include "platform/render/ModelData.h"
#include "tests/support/EngineFixture.h"

namespace fs = std::filesystem;

namespace sky::test {
namespace {

// Runs the content builder as a separate process on small sources written by each test, then
// examines what it left behind. A test writes its files, calls Build() and checks the exit status;
// after a success it reads the installed files back through the engine's loaders or as JSON, and
// after a failure it searches the printed text. Sources and output live in two temporary folders
// that belong to the fixture, so nothing carries over between tests. Write() takes paths relative
// to the source folder, Out() relative to the installed content.
class ContentBuilderTest : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& text) { source.Write(rel, text); }

  // Runs the builder; returns its exit status and keeps what it printed.
  int Build() {
    // The log lies next to the content folder and not in it, so it does not mix with what the
    // builder installs.
    const fs::path log = out.path() / "builder.log";
    // The quotes keep a path with spaces in one piece for the shell. Errors are redirected after
    // the normal output, so both end up in the same log.
    std::string cmd = std::string("'") + SKY_CONTENTBUILDER + "' --source '" + source.path().string() + "' --out '" +
                      (out.path() / "content").string() + "' --cache '" + (out.path() / "cache").string() +
                      "' --contentpack '" + SKY_CONTENTPACK + "' --jobs 1 > '" + log.string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    std::ifstream in(log);
    printed.assign(std::istreambuf_iterator<char>(in), {});
    // std::system returns a wait status, not the exit code itself, so the code has to be
    // extracted. If the shell did not end normally the result is -1, which matches neither the 0
    // nor the 1 that the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path Out(const std::string& rel) const { return out.path() / "content" / rel; }

  TempDir source, out;
  std::string printed;
};

// Has "steel" and "glow" and nothing else. One of the faulty cases asks for "gold" and depends on
// its absence.
constexpr const char* kPalette = R"({"steel": {"color": "#808080"}, "glow": {"color": "#ffffff", "emission": "#ff8000", "intensity": 2}})";

TEST_F(ContentBuilderTest, AModelBecomesMeshesAndClipsAsDescribed) {
  Write("materials/palette.json", kPalette);
  Write("models/props/lamp.model.json", R"({"nodes": [
      {"name": "Post", "parts": [{"shape": "box", "size": [0.2, 2, 0.2], "at": [0, 1, 0], "bevel": 0.02, "material": "steel"}],
       "children": [{"name": "Bulb", "position": [0.5, 2, 0],
                     "parts": [{"shape": "sphere", "radius": 0.1, "material": "glow"}]}]}],
    "animations": [{"name": "Sway", "loop": true, "channels": [{"node": "Bulb", "spin": [0, 0, 360], "duration": 2}]}]})");
  ASSERT_EQ(Build(), 0) << printed;

  // A node with parts gets a mesh file of its own, in a folder named after the model.
  auto post = GltfLoader::LoadFile(Out("resources/models/props/lamp/Post.glb").string());
  ASSERT_NE(post, nullptr);
  const Bounds b = post->meshes[0]->bounds();
  // "at" is the middle of the box. A width of 0.2 around x = 0 starts at -0.1, and a height of 2
  // around y = 1 runs from 0 to 2. The bevel must not change these outer sizes.
  EXPECT_NEAR(b.min().x, -0.1f, 1e-4);
  EXPECT_NEAR(b.max().y, 2.0f, 1e-4);
  EXPECT_NEAR(b.min().y, 0.0f, 1e-4);

  // The whole-model file carries the tree and the clip; the clip addresses the bulb below the post.
  std::vector<AnimationClip> clips;
  ASSERT_TRUE(GltfAnimationLoader::LoadFile(Out("resources/models/props/lamp.glb").string(), clips));
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_TRUE(clips[0].loop);
  EXPECT_FLOAT_EQ(clips[0].length, 2.0f);
  ASSERT_EQ(clips[0].channels.size(), 1u);
  EXPECT_EQ(clips[0].channels[0].path, "Post/Bulb");
  // A whole turn is cut into steps, so halfway through the bulb has turned 180 degrees, not stood still.
  Vector4 half = clips[0].channels[0].Sample(1.0f);
  // Half a turn about z is the quaternion (0, 0, 1, 0). Its negative is the same rotation, so the
  // sign is dropped before comparing.
  EXPECT_NEAR(std::fabs(half.z), 1.0f, 1e-3);

  // Its material files and its controller come with it.
  EXPECT_TRUE(fs::exists(Out("resources/materials/glow.mat.json")));
  EXPECT_TRUE(fs::exists(Out("resources/controllers/props/lamp.controller.json")));
}

TEST_F(ContentBuilderTest, APlacedModelExpandsIntoObjectsWithTheirMeshes) {
  Write("materials/palette.json", kPalette);
  Write("models/props/crate.model.json",
        R"({"nodes": [{"name": "Box", "parts": [{"shape": "box", "size": [1, 1, 1], "material": "steel"}]}]})");
  // The model is named by its path below "models", without the ending. "modelNodes" adds settings
  // to one of its nodes by name, here a tag on Box.
  Write("prefabs/Crate.json", R"({"name": "Crate", "model": "props/crate", "modelNodes": {"Box": {"tag": "Obstacles"}},
                                  "children": [{"name": "Label"}]})");
  ASSERT_EQ(Build(), 0) << printed;
  std::ifstream in(Out("prefabs/Crate.json"));
  Json doc = Json::parse(in);
  // The reference is used up by the build: the installed prefab holds the expanded objects in its
  // place.
  EXPECT_FALSE(doc.contains("model"));
  ASSERT_EQ(doc["children"].size(), 2u);
  const Json& box = doc["children"][0];
  EXPECT_EQ(box["name"], "Box");
  EXPECT_EQ(box["tag"], "Obstacles");
  // The position in the list matters to this check: the component with the mesh comes first, the
  // one with the materials second. Both name their resource relative to the resources folder and
  // without an extension.
  EXPECT_EQ(box["components"][0]["mesh"], "models/props/crate/Box");
  EXPECT_EQ(box["components"][1]["materials"][0], "materials/steel");
  EXPECT_EQ(doc["children"][1]["name"], "Label") << "authored children follow the model's";
}

TEST_F(ContentBuilderTest, AnEnvironmentBecomesABundleItsCatalogueVouchesFor) {
  Write("materials/palette.json", kPalette);
  // The floor is 20 long with its middle at z = 10, so it runs from 0 to 20 and starts at the
  // patch's origin, as the builder demands.
  Write("models/env/test/hall.model.json",
        R"({"nodes": [{"name": "Floor", "parts": [{"shape": "box", "size": [3, 0.2, 20], "at": [0, -0.1, 10], "material": "steel"}]}]})");
  Write("environments/test.env.json", R"({"key": "Environments/Test", "bundle": "env_test", "scene": "Test",
      "patches": [{"model": "env/test/hall"}, {"model": "env/test/hall"}, {"model": "env/test/hall"}]})");
  ASSERT_EQ(Build(), 0) << printed;
  CatalogData data;
  std::ifstream in(Out("bundles/catalog.json"));
  std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(CatalogFile::Parse(text, "catalog.json", data));
  const CatalogEntry* e = data.Find("Environments/Test");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->scene, "scenes/Test.json");
  Sha256Digest digest{};
  uint64_t size = 0;
  // Hashes the bundle that was actually written, so the catalogue is held against the file and not
  // against the builder's own report.
  ASSERT_TRUE(Sha256::OfFile(Out("bundles/env_test.skb"), digest, size));
  EXPECT_EQ(digest, e->sha256);
  EXPECT_EQ(size, e->size);
  // Installed unpacked as well, under its key, with the patches laid end to end.
  std::ifstream scene(Out("scenes/Environments/Test.json"));
  Json doc = Json::parse(scene);
  // Each floor is 20 long, so the three patches start at 0, 20 and 40. This is the start of the
  // third.
  EXPECT_EQ(doc["objects"][3]["position"][2], 40.0);
}

// Each faulty source fails the build and names the file and the fault.
TEST_F(ContentBuilderTest, FaultySourcesFailTheBuildAndSayWhere) {
  struct Case {
    const char* file;
    const char* text;
    // A fragment that may stand anywhere in the output, so the text around it is free to change.
    const char* says;
  };
  const Case cases[] = {
      {"models/bad/a.model.json", R"({"nodes": [{"name": "A", "parts": [{"shape": "box", "material": "gold"}]}]})",
       "material 'gold', which the palette does not have"},
      {"models/bad/b.model.json", R"({"nodes": [{"name": "B", "parts": [{"shape": "blob", "material": "steel"}]}]})",
       "unknown shape 'blob'"},
      {"models/bad/c.model.json", R"({"nodes": [{"name": "C"}, {"name": "C"}]})", "node name 'C' is used twice"},
      {"prefabs/Broken.json", R"({"name": "Broken", "model": "nowhere/none"})", "there is no model 'nowhere/none'"},
      {"prefabs/NotJson.json", "{\"name\": ", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Leaves one fault per build; otherwise the file of an earlier case would still be there and
    // could be what fails it. The palette is wiped as well and has to be written again.
    fs::remove_all(source.path());
    Write("materials/palette.json", kPalette);
    Write(c.file, c.text);
    // Exactly 1, not just any failure, so a builder that ends in some other way does not pass for
    // one that refused its source.
    EXPECT_EQ(Build(), 1);
    EXPECT_NE(printed.find(c.file), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.says), std::string::npos) << printed;
  }
}

TEST_F(ContentBuilderTest, APatchWhoseFloorDoesNotStartAtItsOriginIsRefused) {
  Write("materials/palette.json", kPalette);
  // The same floor as in the environment test above, except that its middle is at z = 0. It
  // therefore runs from -10 to 10 instead of from 0 to 20.
  Write("models/env/test/hall.model.json",
        R"({"nodes": [{"name": "Floor", "parts": [{"shape": "box", "size": [3, 0.2, 20], "at": [0, -0.1, 0], "material": "steel"}]}]})");
  Write("environments/test.env.json", R"({"key": "Environments/Test", "bundle": "env_test", "scene": "Test",
      "patches": [{"model": "env/test/hall"}, {"model": "env/test/hall"}]})");
  EXPECT_EQ(Build(), 1);
  EXPECT_NE(printed.find("must start at z = 0"), std::string::npos) << printed;
}

}  // namespace
}  // namespace sky::test
