// Base64 text: the RFC 4648 vectors both ways, and decoding refuses every text that is not exactly an
// encoding (a record carrying bytes as text must not be read from something else).
#include <gtest/gtest.h>

#include "platform/core/Base64.h"

namespace sky {
namespace {

TEST(Base64Test, EncodesTheStandardVectorsAndReadsThemBack) {
  struct Case {
    std::string bytes;
    const char* standard;
    const char* url;
  };
  const Case cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
      {std::string("\xfb\xff\x00", 3), "+/8A", "-_8A"},
      {"Zoë ✈", "Wm/DqyDinIg=", "Wm_DqyDinIg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard);
    EXPECT_EQ(Base64Encode(c.bytes), c.standard);
    EXPECT_EQ(Base64UrlEncode(c.bytes), c.url);
    EXPECT_EQ(Base64Decode(c.standard), c.bytes);
    EXPECT_EQ(Base64UrlDecode(c.url), c.bytes);
  }
}

TEST(Base64Test, RefusesWhatIsNotAnEncoding) {
  for (const char* text : {"Zg", "Zg=", "Z===", "Zh==", "Zm9v!", "Zm 9v", "-_8A", "=Zg="}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64Decode(text).has_value());
  }
  for (const char* text : {"Z", "Zh", "+/8A", "Zg=="}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Base64UrlDecode(text).has_value());
  }
}

}  // namespace
}  // namespace sky
