/*
 * Loads JSON snapshots into the preferences store and checks which entries survive. Each entry is
 * a pair of a type tag and a value, and a bad entry costs only itself, while unreadable text
 * yields an empty load. The store runs in memory here, so values can be read back but saving
 * reports failure.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/prefs/IndexedDbPrefsBackend.h"

namespace sky {
namespace {

TEST(IndexedDbSnapshot, TypedValuesComeBackAndDamagedEntriesAreLeftOutWithOneLine) {
  LogCapture log;
  auto store = IndexedDbPrefsBackend::Open();  // no page here: memory only, said once
  EXPECT_FALSE(store->persistent());
  EXPECT_TRUE(log.Contains("IndexedDB is not available"));
  const size_t kept = store->LoadSnapshot(R"({
    "SaveData": ["s", "{\"coins\":3,\"gems\":0,\"score\":120.5}"],
    "Tutorial": ["i", 1],
    "Volume": ["f", 0.25],
    "TooBig": ["i", 4294967296],
    "Floaty": ["i", 1.5],
    "Bare": 7,
    "Odd": ["x", 1]
  })");
  // SaveData, Tutorial and Volume stay. TooBig is 2^32 and overflows a 32-bit integer, Floaty is
  // not whole, Bare has no tag and Odd has an unknown one.
  EXPECT_EQ(kept, 3u);
  EXPECT_EQ(store->GetInt("Tutorial", 0), 1);
  EXPECT_FLOAT_EQ(store->GetFloat("Volume", 1.0f), 0.25f);
  EXPECT_EQ(store->GetString("SaveData", ""), R"({"coins":3,"gems":0,"score":120.5})");
  EXPECT_FALSE(store->HasKey("TooBig"));
  // Four entries were dropped, yet the log gets a single line.
  EXPECT_EQ(log.Count("stored preferences could not be read and were left out"), 1);
  EXPECT_EQ(store->GetInt("Volume", 9), 9) << "a key read as another kind gives the default";
}

TEST(IndexedDbSnapshot, ANonObjectStartsFromTheDefaultsAndValuesStayUsable) {
  LogCapture log;
  auto store = IndexedDbPrefsBackend::Open();
  EXPECT_EQ(store->LoadSnapshot("[1,2"), 0u);
  EXPECT_TRUE(log.Contains("could not be read; starting from the defaults"));
  // JSON has no way to write NaN, and the store does not keep the key at all.
  store->SetFloat("Nan", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(store->HasKey("Nan"));
  store->SetString("Name", "pilot");
  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("Name"));
  EXPECT_FALSE(store->Save()) << "nothing reaches storage without a page";
}

}  // namespace
}  // namespace sky
