// The avatar list read as outside text: only a list whose first record names its bundle as a text gives an
// address; anything else gives none, never an exception (a number under "webgl_url" used to throw).
#include <gtest/gtest.h>

#include "game/backend/AvatarList.h"

namespace skyvane {
namespace {

TEST(AvatarList, OnlyAFirstRecordWithATextBundleAddressGivesOne) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"([{"webgl_url": "{content}/bundles/avtr_base.skb"}, {"webgl_url": "b"}])", "{content}/bundles/avtr_base.skb"},
      {R"([{"webgl_url": 5}])", ""},
      {R"([{"webgl_url": {"url": "x"}}])", ""},
      {R"([{"name": "Zoli"}])", ""},
      {R"(["avtr_base"])", ""},
      {R"([])", ""},
      {R"({"webgl_url": "x"})", ""},
      {"[{\"webgl_url\": ", ""},
      {"9e997", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string url;
    EXPECT_NO_THROW(url = FirstAvatarBundleUrl(c.text));
    EXPECT_EQ(url, c.expected);
  }
}

}  // namespace
}  // namespace skyvane
