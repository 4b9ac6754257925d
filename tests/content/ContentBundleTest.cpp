// Content bundles: what the writer packs reads back byte for byte, and anything damaged or hostile is refused
// before a single asset is believed.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/content/AssetName.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/ContentCache.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/Log.h"
#include "tests/content/ContentTestSupport.h"
#include "tests/http/HttpTestSupport.h"

namespace sky {
namespace {

using testing::RawAsset;
using testing::RawBundle;

// Repeatable test bytes: the seed shifts the sequence and the i >> 3 term varies it every eight
// bytes. With seed 1, byte 0 is 31 and byte 8 is (56 + 31) ^ 1 = 86. The cast keeps the low byte,
// so the values go beyond text, and a text-mode read or a stop at a nul would show.
std::string Binary(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed) * 31) ^ (i >> 3));
  return s;
}

TEST(ContentBundleTest, PackedAssetsReadBackFromMemoryAndFile) {
  testing::ScratchDir dir;
  dir.Write("src/avtr_base.gltf", "{\"asset\":{\"version\":\"2.0\"}}");
  dir.Write("src/avtr_base.bin", Binary(5000, 1));
  dir.Write("src/textures/skin.png", Binary(300, 2));
  dir.Write("src/empty.txt", "");
  BundleWriter writer;
  ASSERT_TRUE(writer.AddFolder(dir.path() / "src"));
  ASSERT_TRUE(writer.WriteFile(dir.path() / "avtr_base.skb"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "avtr_base.skb.partial"));

  std::ifstream in(dir.path() / "avtr_base.skb", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fromMemory = ContentBundle::FromMemory(bytes, "avtr_base");
  auto fromFile = ContentBundle::OpenFile(dir.path() / "avtr_base.skb", "avtr_base");
  // The same checks run on both ways in, memory and file. The null check comes first because a
  // refused bundle gives a null pointer.
  for (ContentBundle* bundle : {fromMemory.get(), fromFile.get()}) {
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->entries().size(), 4u);
    EXPECT_EQ(bundle->entries()[0].name, "avtr_base.bin");  // sorted by name
    std::string out;
    EXPECT_TRUE(bundle->LoadAssetBytes("textures/skin.png", out));
    EXPECT_EQ(out, Binary(300, 2));
    EXPECT_TRUE(bundle->LoadAssetBytes("avtr_base.bin", out));
    EXPECT_EQ(out, Binary(5000, 1));
    // out still holds 5000 bytes here, so this also shows that a load replaces the buffer and that
    // an empty asset counts as a success.
    EXPECT_TRUE(bundle->LoadAssetBytes("empty.txt", out));
    EXPECT_EQ(out, "");
    // FindModel takes a name without its extension. avtr_base exists as .bin and as .gltf, and the
    // .gltf has to come back.
    ASSERT_NE(bundle->FindModel("avtr_base"), nullptr);
    EXPECT_EQ(bundle->FindModel("avtr_base")->name, "avtr_base.gltf");
    EXPECT_EQ(bundle->FindModel("skin"), nullptr);  // a picture is not a model
    LogCapture log;
    EXPECT_FALSE(bundle->LoadAssetBytes("nope.glb", out));
    EXPECT_TRUE(log.Contains("has no asset \"nope.glb\""));
  }
}

TEST(ContentBundleTest, DamagedFilesAreRefusedWhole) {
  const std::string good = RawBundle({{"a.json", "{}"}, {"b.bin", Binary(100, 3)}});
  ASSERT_NE(ContentBundle::FromMemory(good, "good"), nullptr);
  // Takes the string by value, so good stays intact for the next case, and flips one bit, so the
  // byte is certain to differ.
  auto flip = [](std::string s, size_t at) {
    s[at] ^= 0x40;
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // The index starts after a 64-byte header: 40 bytes are too few for the header, 70 end six bytes
  // into the index, and 64 + 3 hits a byte inside it. In the RawBundle cases the last two numbers
  // of an asset falsify its offset and its size. Duplicate and unsorted names share a reason,
  // because names must be strictly ascending.
  const Case cases[] = {
      {"empty", "", "shorter than a bundle header"},
      {"header only, cut", good.substr(0, 40), "shorter than a bundle header"},
      {"truncated by one byte", good.substr(0, good.size() - 1), "truncated or padded"},
      {"truncated inside the index", good.substr(0, 70), "truncated or padded"},
      {"padded", good + "x", "truncated or padded"},
      {"bad magic", flip(good, 0), "bad magic"},
      {"future version", RawBundle({{"a.json", "{}"}}, 2), "unsupported bundle version 2"},
      {"index byte changed", flip(good, 64 + 3), "index failed its SHA-256 check"},
      {"entry past the data", RawBundle({{"a.json", "{}", false, 0, 50}}), "lies outside the data"},
      {"entry offset past the data", RawBundle({{"a.json", "{}", false, 1000, 0}}), "lies outside the data"},
      {"duplicate names", RawBundle({{"a.json", "{}"}, {"a.json", "[]"}}), "duplicated or out of order"},
      {"unsorted names", RawBundle({{"b.json", "{}"}, {"a.json", "[]"}}), "duplicated or out of order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    std::string error;
    // With an error string the reason goes to the caller and nothing is logged; without one, as in
    // the second call, the refusal is logged. That is why each case opens its bytes twice.
    EXPECT_EQ(ContentBundle::FromMemory(c.bytes, "broken", &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(log.Contains("Content: bundle \"broken\" refused")) << "the caller asked for the reason";
    EXPECT_EQ(ContentBundle::FromMemory(c.bytes, "broken"), nullptr);
    EXPECT_TRUE(log.Contains("Content: bundle \"broken\" refused"));
  }
  // A huge entry count in an otherwise tiny file must not drive a huge read or allocation.
  std::string lying = good;
  // These three bytes belong to the entry count, which is 2 in good. The file keeps its length, so
  // the length cannot give the lie away.
  lying[12] = '\xff';
  lying[13] = '\xff';
  lying[14] = '\x0f';
  EXPECT_EQ(ContentBundle::FromMemory(lying, "lying"), nullptr);
}

TEST(ContentBundleTest, AssetWhoseBytesChangedIsNotLoaded) {
  const std::string scene = "{\"objects\":[]}";
  std::string bytes = RawBundle({{"model.glb", Binary(64, 4)}, {"scene.json", scene}});
  // Asset bytes lie at the end, in index order. scene.json has 14, so this is the 24th byte from
  // the end: byte 54 of the 64 in model.glb, counted from 0.
  bytes[bytes.size() - scene.size() - 10] ^= 1;  // inside model.glb's bytes
  auto bundle = ContentBundle::FromMemory(bytes, "env");
  ASSERT_NE(bundle, nullptr);  // the index is intact
  LogCapture log;
  std::string out = "stale";
  // Opening checks the index, while an asset's own digest is checked when it is loaded, so the
  // damage shows here. A failed load must empty out, hence the stale text, and the undamaged
  // scene.json still loads.
  EXPECT_FALSE(bundle->LoadAssetBytes("model.glb", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(log.Contains("asset \"model.glb\" of bundle \"env\" failed its SHA-256 check"));
  EXPECT_TRUE(bundle->LoadAssetBytes("scene.json", out));

  // The third field makes RawBundle record a digest that does not fit the bytes. The index itself
  // is consistent, so the bundle opens and it is the load that has to notice.
  auto lyingDigest = ContentBundle::FromMemory(RawBundle({{"a.bin", "abc", true}}), "env");
  ASSERT_NE(lyingDigest, nullptr);
  EXPECT_FALSE(lyingDigest->LoadAssetBytes("a.bin", out));
}

TEST(ContentBundleTest, HostileNamesAreRefusedByWriterReaderAndCheck) {
  // The name with a nul is built with its length, 12, because a plain literal would end at the
  // nul. 256 characters are one more than the 255 accepted below.
  const std::string hostile[] = {"",
                                 "../escape.glb",
                                 "models/../../escape.glb",
                                 "..",
                                 ".",
                                 "./a.glb",
                                 "/etc/passwd",
                                 "a//b.glb",
                                 "trailing/",
                                 "back\\slash.glb",
                                 "C:drive.glb",
                                 "http://host/x.glb",
                                 std::string("nul\0byte.glb", 12),
                                 "line\nbreak.glb",
                                 std::string(256, 'a')};
  for (const std::string& name : hostile) {
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_FALSE(IsSafeAssetName(name));
    LogCapture log;
    BundleWriter writer;
    EXPECT_FALSE(writer.Add(name, "x"));
    EXPECT_EQ(writer.count(), 0u);
    std::string error;
    EXPECT_EQ(ContentBundle::FromMemory(RawBundle({{name, "x"}}), "hostile", &error), nullptr);
    // An empty name is caught by the check of the index size, so its reason differs from the
    // others.
    EXPECT_NE(error.find(name.empty() ? "index size" : "unsafe name"), std::string::npos) << error;
  }
  // Two dots matter only as a whole path segment, so "..hidden" and "a..b" pass, as do spaces,
  // brackets and non-ASCII letters.
  for (const std::string& name : {std::string(255, 'a'), std::string("models/avtr base (1).glb"),
                                  std::string("ünïcode/名前.gltf"), std::string("..hidden/x"), std::string("a..b")}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsSafeAssetName(name));
    EXPECT_NE(ContentBundle::FromMemory(RawBundle({{name, "x"}}), "ok"), nullptr);
  }
}

TEST(ContentBundleTest, PackingAFolderSkipsLinksThatCouldLeaveIt) {
  testing::ScratchDir dir;
  dir.Write("outside/secret.txt", "secret");
  dir.Write("src/model.glb", "glb");
  // One link to a file and one to a folder. Following either would bring bytes from outside src
  // into the bundle; both skips are logged and AddFolder still succeeds.
  std::filesystem::create_symlink(dir.path() / "outside/secret.txt", dir.path() / "src/link.txt");
  std::filesystem::create_directory_symlink(dir.path() / "outside", dir.path() / "src/linked-folder");
  LogCapture log;
  BundleWriter writer;
  EXPECT_TRUE(writer.AddFolder(dir.path() / "src"));
  auto bundle = ContentBundle::FromMemory(writer.Build(), "packed");
  ASSERT_NE(bundle, nullptr);
  ASSERT_EQ(bundle->entries().size(), 1u);
  EXPECT_EQ(bundle->entries()[0].name, "model.glb");
  EXPECT_EQ(log.Count("skipping link"), 2);
}

TEST(ContentBundleTest, UrisInsideAModelResolveWithinTheBundle) {
  struct Case {
    const char* base;
    const char* uri;
    const char* resolved;  // nullptr: refused
  };
  // The uri is taken relative to the folder of base and percent-decoded before it is judged: %5c
  // and %00 are refused as the backslash and nul they decode to, and bad%2 because its escape is
  // cut short. One ../ from models/ reaches the bundle's root and is fine; a second would leave
  // it.
  const Case cases[] = {
      {"avtr.gltf", "avtr.bin", "avtr.bin"},
      {"models/avtr.gltf", "avtr.bin", "models/avtr.bin"},
      {"models/avtr.gltf", "../textures/skin.png", "textures/skin.png"},
      {"models/avtr.gltf", "./tex%20one.png", "models/tex one.png"},
      {"models/avtr.gltf", "../../escape.png", nullptr},
      {"avtr.gltf", "../escape.png", nullptr},
      {"avtr.gltf", "/etc/passwd", nullptr},
      {"avtr.gltf", "file:///etc/passwd", nullptr},
      {"avtr.gltf", "https://example.com/x.png", nullptr},
      {"avtr.gltf", "data:application/octet-stream;base64,AAAA", nullptr},
      {"avtr.gltf", "bad%2", nullptr},
      {"avtr.gltf", "nul%00.png", nullptr},
      {"avtr.gltf", "back%5cslash.png", nullptr},
      {"avtr.gltf", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " -> " + c.uri);
    std::string out;
    EXPECT_EQ(ResolveAssetUri(c.base, c.uri, out), c.resolved != nullptr);
    if (c.resolved) {
      EXPECT_EQ(out, c.resolved);
    }
  }
}

}  // namespace
}  // namespace sky

namespace sky {
namespace {

TEST(ContentCacheTest, UnpackedFolderIsRepairedWhenItNoLongerMatches) {
  testing::ScratchDir dir;
  dir.Write("outside.txt", "keep me");
  BundleWriter writer;
  writer.Add("models/pipe.gltf", "{\"asset\":{}}");
  writer.Add("models/pipe.bin", Binary(2000, 5));
  const std::string bytes = writer.Build();
  const Sha256Digest digest = Sha256::Of(bytes);
  auto bundle = ContentBundle::FromMemory(bytes, "pipe");
  ASSERT_NE(bundle, nullptr);

  // Each Unpack gets a new ContentCache, so the second call knows nothing of the first and has to
  // judge the folder by what is on disk, as a later run would.
  std::filesystem::path folder = ContentCache(dir.path() / "cache").Unpack(*bundle, digest);
  ASSERT_EQ(folder, dir.path() / "cache" / "unpacked" / ToHex(digest));
  EXPECT_FALSE(std::filesystem::exists(folder.string() + ".partial"));

  // Damage left by an earlier run: a changed file, and a file swapped for a link to somewhere else.
  dir.Write("cache/unpacked/" + ToHex(digest) + "/models/pipe.bin", "short");
  // Removed first, since create_symlink fails where a file already exists.
  std::filesystem::remove(folder / "models/pipe.gltf");
  std::filesystem::create_symlink(dir.path() / "outside.txt", folder / "models/pipe.gltf");
  LogCapture log;
  EXPECT_EQ(ContentCache(dir.path() / "cache").Unpack(*bundle, digest), folder);
  EXPECT_TRUE(log.Contains("no longer matches"));
  // The link has to be replaced, not written through: that would overwrite outside.txt, whose text
  // is checked last.
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "models/pipe.gltf"));
  EXPECT_EQ(std::filesystem::file_size(folder / "models/pipe.bin"), 2000u);
  std::ifstream kept(dir.path() / "outside.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
}

// A crash during a write leaves "<name>.partial" behind, which nothing would ever clear: the first write of a
// run removes those an earlier run left, and keeps a fresh one another copy of the game may be writing.
TEST(ContentCacheTest, UnfinishedWritesOfAnEarlierRunAreRemovedAndFreshOnesKept) {
  testing::ScratchDir dir;
  const std::string hex(64, 'a');
  dir.Write("cache/unpacked/" + hex + ".partial/models/pipe.bin", "half an unpack");
  dir.Write("cache/" + hex + ".bundle.partial", "half a download");
  dir.Write("cache/" + std::string(64, 'b') + ".bundle.partial", "being written now");
  // One minute past the age limit, on the clock of file_time_type, because last_write_time takes
  // its times from that clock.
  const auto old = std::filesystem::file_time_type::clock::now() - ContentCache::kStalePartialAge -
                   std::chrono::minutes(1);
  // This sets the time of the folder itself; the file inside keeps a fresh one, so the folder's
  // own time has to decide.
  std::filesystem::last_write_time(dir.path() / "cache/unpacked" / (hex + ".partial"), old);
  std::filesystem::last_write_time(dir.path() / "cache" / (hex + ".bundle.partial"), old);

  ContentCache cache(dir.path() / "cache");
  ASSERT_TRUE(cache.Store(Sha256::Of("bytes"), "bytes"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache/unpacked" / (hex + ".partial")));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache" / (hex + ".bundle.partial")));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "cache" / (std::string(64, 'b') + ".bundle.partial")));
  EXPECT_TRUE(cache.Has(Sha256::Of("bytes"), 5));
}

}  // namespace
}  // namespace sky
