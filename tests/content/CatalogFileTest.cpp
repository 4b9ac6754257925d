// The catalogue file: complete entries are read, incomplete or hostile ones are left out with a log line
// naming the problem, and a file of another format or version is refused whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/content/CatalogFile.h"
#include "platform/core/Log.h"

namespace sky {
namespace {

using nlohmann::json;

// Sixty-four hex digits make the 32 bytes of a SHA-256. Parse is given catalogue text and no
// bundles, so any well-formed digest will do, and entries may share one.
const std::string kHash(64, 'a');

// A complete entry: the dependency list is empty and the optional scene is absent. The failure
// cases start from it and spoil one thing, so the logged reason can be put down to that change.
json Entry(const std::string& key, const std::string& bundle) {
  return {{"key", key}, {"bundle", bundle}, {"size", 10}, {"sha256", kHash}, {"dependencies", json::array()}};
}

json Catalog(json entries) {
  return {{"format", "skyvane-content-catalog"}, {"version", 1}, {"entries", std::move(entries)}};
}

TEST(CatalogFileTest, ReadsEntriesAndWritesThemBack) {
  json full = Entry("Environments/Foundry", "env_foundry.skb");
  full["dependencies"] = {"Shared/Materials"};
  full["scene"] = "foundry.scene.json";
  // More than 32 bits can hold (4,294,967,295), so a size narrowed on the way in would show. The
  // digest below mixes upper-case letters with zeros: ToHex gives lower case, so the comparison
  // shows that capitals are read and that the two halves keep their order.
  full["size"] = 12345678901ull;
  full["sha256"] = std::string(32, 'A') + std::string(32, '0');
  // No dependencies, no scene and a size of 0 are all legal; the absent fields must read as empty.
  json minimal = {{"key", "Shared/Materials"}, {"bundle", "shared.skb"}, {"size", 0}, {"sha256", kHash}};
  CatalogData data;
  LogCapture log;
  ASSERT_TRUE(CatalogFile::Parse(Catalog({full, minimal}).dump(), "test", data));
  // Parse also returns true when it leaves entries out, so it is the count that shows both were
  // taken.
  ASSERT_EQ(data.entries.size(), 2u) << ::testing::PrintToString(log.Texts());
  const CatalogEntry& e = data.entries[0];
  EXPECT_EQ(e.key, "Environments/Foundry");
  EXPECT_EQ(e.bundle, "env_foundry.skb");
  EXPECT_EQ(e.size, 12345678901ull);
  EXPECT_EQ(ToHex(e.sha256), std::string(32, 'a') + std::string(32, '0'));
  EXPECT_EQ(e.dependencies, std::vector<std::string>{"Shared/Materials"});
  EXPECT_EQ(e.scene, "foundry.scene.json");
  EXPECT_TRUE(data.entries[1].dependencies.empty());
  EXPECT_TRUE(data.entries[1].scene.empty());

  CatalogData again;
  ASSERT_TRUE(CatalogFile::Parse(CatalogFile::Write(data), "rewritten", again));
  ASSERT_EQ(again.entries.size(), 2u);
  EXPECT_EQ(again.entries[0].sha256, e.sha256);
  EXPECT_EQ(again.entries[0].dependencies, e.dependencies);
  EXPECT_EQ(again.entries[0].scene, e.scene);

  // A copy, because e refers into data.entries, which Upsert is about to change. The key is
  // already there, so the entry is replaced: the count stays at 2 and Find returns the new size.
  CatalogEntry replacement = e;
  replacement.size = 5;
  data.Upsert(replacement);
  ASSERT_EQ(data.entries.size(), 2u);
  EXPECT_EQ(data.Find("Environments/Foundry")->size, 5u);
}

TEST(CatalogFileTest, BrokenEntriesAreLeftOutWithTheirReason) {
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* reason;
  };
  // The oversized case is 2^40 bytes, 1,099,511,627,776, while the test above has 12,345,678,901
  // accepted, so the limit lies between them. A braced list such as {1} becomes a JSON array, here
  // [1]: a proper list with a wrong element.
  const Case cases[] = {
      {"no key", [](json& e) { e.erase("key"); }, "missing \"key\""},
      {"no bundle", [](json& e) { e.erase("bundle"); }, "missing \"bundle\""},
      {"no size", [](json& e) { e.erase("size"); }, "missing \"size\""},
      {"no sha256", [](json& e) { e.erase("sha256"); }, "missing \"sha256\""},
      {"size as text", [](json& e) { e["size"] = "10"; }, "\"size\" is not a byte count"},
      {"negative size", [](json& e) { e["size"] = -1; }, "\"size\" is not a byte count"},
      {"fractional size", [](json& e) { e["size"] = 1.5; }, "\"size\" is not a byte count"},
      {"absurd size", [](json& e) { e["size"] = uint64_t{1} << 40; }, "\"size\" is not a byte count"},
      {"short hash", [](json& e) { e["sha256"] = "abc"; }, "not 64 hex digits"},
      {"hash not hex", [](json& e) { e["sha256"] = std::string(64, 'g'); }, "not 64 hex digits"},
      {"empty key", [](json& e) { e["key"] = ""; }, "\"key\" is empty"},
      {"bundle with a path", [](json& e) { e["bundle"] = "../../etc/passwd"; }, "not a plain file name"},
      {"bundle as a url", [](json& e) { e["bundle"] = "http://evil/x.skb"; }, "not a plain file name"},
      {"hidden bundle", [](json& e) { e["bundle"] = ".skb"; }, "not a plain file name"},
      {"scene escaping", [](json& e) { e["scene"] = "../x.json"; }, "\"scene\" is not a safe asset name"},
      {"dependencies not a list", [](json& e) { e["dependencies"] = "Shared"; }, "not a list"},
      {"dependency not text", [](json& e) { e["dependencies"] = {1}; }, "a dependency is not a key"},
      {"depends on itself", [](json& e) { e["dependencies"] = {"Broken"}; }, "depends on itself"},
      {"not an object", [](json& e) { e = json::array(); }, "not an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The key matters: the case that depends on itself lists "Broken".
    json broken = Entry("Broken", "broken.skb");
    c.change(broken);
    LogCapture log;
    CatalogData data;
    // The good entry comes first, so the spoilt one has index 1, counted from 0, in the log line,
    // and Parse still succeeds with what remains.
    ASSERT_TRUE(CatalogFile::Parse(Catalog({Entry("Good", "good.skb"), broken}).dump(), "cat.json", data));
    ASSERT_EQ(data.entries.size(), 1u);
    EXPECT_EQ(data.entries[0].key, "Good");
    EXPECT_TRUE(log.Contains("Content: catalogue cat.json entry 1 left out: "));
    EXPECT_TRUE(log.Contains(c.reason)) << ::testing::PrintToString(log.Texts());
  }
  LogCapture log;
  CatalogData data;
  // Of two entries with one key the first is kept, so the bundle stays a.skb.
  ASSERT_TRUE(CatalogFile::Parse(Catalog({Entry("Same", "a.skb"), Entry("Same", "b.skb")}).dump(), "cat.json", data));
  ASSERT_EQ(data.entries.size(), 1u);
  EXPECT_EQ(data.entries[0].bundle, "a.skb");
  EXPECT_TRUE(log.Contains("key \"Same\" is already used"));
}

TEST(CatalogFileTest, WrongFormatOrVersionIsRefusedWhole) {
  json future = Catalog({Entry("A", "a.skb")});
  future["version"] = 2;
  json noVersion = Catalog({Entry("A", "a.skb")});
  noVersion.erase("version");
  json otherFormat = Catalog({Entry("A", "a.skb")});
  otherFormat["format"] = "something-else";
  json noEntries = Catalog({});
  noEntries.erase("entries");
  const std::pair<std::string, const char*> cases[] = {
      {"", "not valid JSON"},
      {"{\"format\": ", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {future.dump(), "unsupported version 2"},
      {noVersion.dump(), "missing \"version\""},
      {otherFormat.dump(), "not a content catalogue"},
      {noEntries.dump(), "missing \"entries\" list"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    LogCapture log;
    CatalogData data;
    // An entry put in beforehand shows that a refusal empties the output instead of leaving old
    // data in it.
    data.entries.push_back({});
    std::string error;
    // Passing an error string does not silence the log here: the caller gets the reason and the
    // refusal is logged as well.
    EXPECT_FALSE(CatalogFile::Parse(text, "cat.json", data, &error));
    EXPECT_TRUE(data.entries.empty());
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_TRUE(log.Contains("Content: catalogue cat.json refused"));
  }
}

}  // namespace
}  // namespace sky
