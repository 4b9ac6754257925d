// The object mapper reads what a server sends and writes what it expects: by field name, nulls left out of
// omit-nulls records, unknown keys ignored, and any fault fails the read whole with one message.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/json/JsonMapper.h"

namespace sky {
namespace {

// Three record types are written to exact text, read back from text and fed broken input. Each
// lists its keys once in Fields, and that one list serves both writing and reading, so the order
// of the calls there is the key order in the expected strings. Attr sits in Event as an optional
// and in Item as a list, which covers records inside records.
struct Attr {
  static constexpr bool kJsonOmitNulls = true;
  std::optional<std::string> name;
  std::optional<std::string> value;
  void Fields(FieldVisitor& v) {
    v("name", name);
    v("value", value);
  }
};

struct Event {
  static constexpr bool kJsonOmitNulls = true;
  std::string event_type;
  int32_t score = 0;
  std::optional<Attr> attr_data;
  void Fields(FieldVisitor& v) {
    v("event_type", event_type);
    v("score", score);
    v("attr_data", attr_data);
  }
};

// Not omit-nulls: an empty optional is written as null.
struct Item {
  int32_t itemId = 0;
  std::optional<std::string> name;
  double ratio = 0;
  Json extra;
  std::vector<Attr> tags;
  // For the object mapper itemId is visited under two keys, so a read accepts either one and a
  // write emits both. JsonUtility's visitor skips the second key.
  void Fields(FieldVisitor& v) {
    v("itemId", itemId);
    // The mapper also shows the id under the property's name.
    if (v.IsObjectMapper()) v("id", itemId);
    v("name", name);
    v("ratio", ratio);
    v("extra", extra);
    v("tags", tags);
  }
};

TEST(JsonMapperTest, WritesDeclaredFieldsAndLeavesNullsOutOfOmitNullsRecords) {
  Event e{"achv_coins_100", 1, std::nullopt};
  EXPECT_EQ(JsonMapper::Serialize(e), R"({"event_type":"achv_coins_100","score":1})");
  // The attribute is present but its value is not, so leaving nulls out has to work inside the
  // nested record as well.
  e.attr_data = Attr{"level", std::nullopt};
  EXPECT_EQ(JsonMapper::Serialize(e), R"({"event_type":"achv_coins_100","score":1,"attr_data":{"name":"level"}})");

  Item item{7, std::nullopt, 120.0, Json::object({{"k", 1}}), {}};
  EXPECT_EQ(JsonMapper::Serialize(item), R"({"itemId":7,"id":7,"name":null,"ratio":120.0,"extra":{"k":1},"tags":[]})");
  // The engine's field-only utility writes fields alone.
  EXPECT_EQ(JsonUtility::ToJson(item), R"({"itemId":7,"name":null,"ratio":120.0,"extra":{"k":1},"tags":[]})");
}

TEST(JsonMapperTest, ReadsByNameIgnoringUnknownKeysAndKeepsAnyJsonValueAsItCame) {
  LogCapture log;
  Item item;
  std::string error;
  // The text opens with the UTF-8 byte order mark, which the reader must skip. It stands in an
  // ordinary literal because a raw string would keep the escapes as plain characters.
  ASSERT_TRUE(JsonMapper::Deserialize(
      "\xEF\xBB\xBF" R"({"id": 9, "name": "Zoli", "ratio": 2, "extra": [1, {"a": null}], "new_key": {"x": 1},
                      "tags": [{"name": "a"}, {"value": "b", "more": 1}]})",
      item, error))
      << error;
  EXPECT_EQ(item.itemId, 9) << "the property's key sets the field";
  EXPECT_EQ(item.name, "Zoli");
  EXPECT_DOUBLE_EQ(item.ratio, 2.0);
  EXPECT_EQ(item.extra, Json::parse(R"([1, {"a": null}])"));
  ASSERT_EQ(item.tags.size(), 2u);
  EXPECT_EQ(item.tags[1].value, "b");
  EXPECT_FALSE(item.tags[1].name.has_value());
  EXPECT_TRUE(log.lines().empty()) << "unknown keys are not worth a line";

  Event e;
  ASSERT_TRUE(JsonMapper::Deserialize(R"({"event_type": "x", "score": 3, "attr_data": null})", e, error));
  EXPECT_FALSE(e.attr_data.has_value());
}

TEST(JsonMapperTest, AnyFaultFailsTheWholeReadAndLeavesTheTargetAsItWas) {
  struct Case {
    const char* text;
    const char* error;
  };
  // 4294967296 is 2^32, one more than 32 bits can hold, and 9e997 is beyond a double, so the
  // parser itself turns it down. Faults in a list name the element counting from zero: the second
  // tag is tags[1].
  const Case cases[] = {
      {"", "empty answer"},
      {"{\"itemId\": 1,", "not valid JSON"},
      {"<html>502 Bad Gateway</html>", "not valid JSON"},
      {"[1, 2]", "expected an object"},
      {R"({"itemId": "7"})", "itemId: expected a whole number"},
      {R"({"itemId": 4294967296})", "itemId: whole number out of range"},
      {R"({"itemId": 1.5})", "itemId: expected a whole number"},
      {R"({"ratio": 9e997})", "not valid JSON"},
      {R"({"name": 5})", "name: expected a string"},
      {R"({"tags": [{"name": "a"}, {"name": []}]})", "tags[1] > name: expected a string"},
      {R"({"tags": {"name": "a"}})", "tags: expected a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // These starting values appear in none of the texts, so a field written before the fault was
    // found would show up below.
    Item item{42, "kept", 1.0, Json(), {}};
    std::string error;
    EXPECT_FALSE(JsonMapper::Deserialize(c.text, item, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(item.itemId, 42);
    EXPECT_EQ(item.name, "kept");
  }
}

}  // namespace
}  // namespace sky
