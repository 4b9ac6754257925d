// The login's building blocks, each against the inputs that break naive versions: Base64 outside ASCII and
// malformed, identity tokens forged or for someone else, addresses that must not carry a login, and a login
// store that is damaged or readable by others.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/core/Base64.h"
#include "platform/login/Jwt.h"
#include "platform/login/LoopbackRedirect.h"
#include "platform/login/OidcConfig.h"
#include "platform/login/TokenStore.h"
#include "tests/support/EngineFixture.h"
#include "tests/login/TestKeys.h"

namespace sky::login {
namespace {

TEST(Base64, RoundTripsAnyBytesAndRefusesWhatIsNotBase64) {
  // The lengths 0 to 4 cover each remainder by three, so full groups and both kinds of padding
  // occur. The last string passes its length because a string built from the literal alone would
  // stop at the leading zero byte.
  const std::string texts[] = {"", "f", "fo", "foo", "foob", "Zoë Räcer ✈ 空", std::string("\0\xff\x80", 3)};
  for (const std::string& t : texts) {
    // A refused decode turns into a text that equals none of the inputs, so it fails the
    // comparison instead of reading an empty optional.
    EXPECT_EQ(Base64Decode(Base64Encode(t)).value_or("<refused>"), t);
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(t)).value_or("<refused>"), t);
  }
  EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
  // The 16 bits split into 111110, 111111 and 1111 filled up with two zeros: 62, 63 and 60. That
  // gives both characters in which the URL alphabet differs, then 8, and no padding.
  EXPECT_EQ(Base64UrlEncode("\xfb\xff"), "-_8");
  // In order: one padding sign short, a character outside the alphabet, leftover bits that are not
  // zero (Yg== is the proper spelling of that byte), padding alone, padding missing, and the URL
  // alphabet.
  for (const char* bad : {"Zm9vYg=", "Zm9v!mFy", "Zm9vYh==", "====", "Zg", "-_8="})
    EXPECT_FALSE(Base64Decode(bad).has_value()) << bad;
  EXPECT_FALSE(Base64UrlDecode("Zm9v+mFy").has_value());
}

TEST(LoginAddresses, HttpsOrThisMachineOnly) {
  struct Case {
    const char* url;
    bool httpsRequired;
    bool allowed;
  } cases[] = {
      {"https://id.example/token", true, true},
      {"http://127.0.0.1:8710/token", true, true},
      {"http://[::1]:8710/token", true, true},
      {"http://id.example/token", true, false},
      {"http://127.0.0.1.evil.example/token", true, false},
      {"http://127.0.0.1@evil.example/token", true, false},
      {"http://id.example/token", false, true},
      {"file:///etc/passwd", false, false},
      {"https://id.example/to ken", true, false},
      {"https://", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(EndpointAllowed(c.url, c.httpsRequired), c.allowed) << c.url;
}

TEST(LoginConfiguration, NeedsAClientALoopbackRedirectAndEndpoints) {
  // A usable configuration finds its endpoints by discovery or by naming them itself; in the
  // second form the authorization and token endpoints alone are not enough, and the row that adds
  // the key set and issuer passes. The discovery address follows the https rule too, so the same
  // http address fails or passes with https_required.
  struct Case {
    const char* json;
    bool usable;
  } cases[] = {
      {R"({"client_id":"g","redirect_uri":"http://127.0.0.1/oauth2redirect","discovery_uri":"http://127.0.0.1:1/d"})", true},
      {R"({"client_id":"g","redirect_uri":"com.game:/oauth2redirect","discovery_uri":"http://127.0.0.1:1/d"})", false},
      {R"({"redirect_uri":"http://127.0.0.1/oauth2redirect","discovery_uri":"http://127.0.0.1:1/d"})", false},
      {R"({"client_id":"g","redirect_uri":"http://127.0.0.1/oauth2redirect","discovery_uri":"http://id.example/d"})", false},
      {R"({"client_id":"g","redirect_uri":"http://127.0.0.1/oauth2redirect","discovery_uri":"http://id.example/d","https_required":false})", true},
      {R"({"client_id":"g","redirect_uri":"http://127.0.0.1/oauth2redirect","authorization_endpoint_uri":"https://a/auth",
           "token_endpoint_uri":"https://a/token"})", false},
      {R"({"client_id":"g","redirect_uri":"http://127.0.0.1/oauth2redirect","authorization_endpoint_uri":"https://a/auth",
           "token_endpoint_uri":"https://a/token","jwks_uri":"https://a/jwks","issuer":"https://a"})", true},
  };
  for (const Case& c : cases) {
    OidcConfig config;
    std::string error;
    // Parsing has to succeed even for the unusable rows, so that the verdict comes from
    // ConfigUsable and not from a JSON error.
    ASSERT_TRUE(ParseOidcConfig(c.json, config, error)) << error;
    EXPECT_EQ(ConfigUsable(config, error), c.usable) << c.json << ": " << error;
  }
  OidcConfig config;
  std::string error;
  // Wrong JSON types stop at parsing: a number for a string, an array as the root, a string for a
  // boolean.
  EXPECT_FALSE(ParseOidcConfig(R"({"client_id": 7})", config, error));
  EXPECT_FALSE(ParseOidcConfig("[1]", config, error));
  EXPECT_FALSE(ParseOidcConfig(R"({"https_required":"yes"})", config, error));
}

class IdTokenCheck : public ::testing::Test {
 protected:
  // The key set is filled from the signer's published JSON, so verification sees the public half
  // of the key only.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(keys.Parse(signer.Jwks(), error)) << error;
  }
  // A valid set of claims around kNow; the cases change one thing each, so a refusal has a single
  // cause.
  nlohmann::json Claims() const {
    return {{"iss", "http://127.0.0.1:1"}, {"aud", "skyvane-desktop"}, {"sub", "player-1"},
            {"nonce", "n-1"},              {"iat", kNow - 10},        {"exp", kNow + 3600}};
  }
  // Runs the stages in order and returns the first error, or "ok". The claims are looked at only
  // once the signature holds, so a case about claims needs a properly signed token.
  std::string Check(const std::string& token, const std::string& nonce = "n-1") {
    Jwt jwt;
    std::string error;
    if (!DecodeJwt(token, jwt, error)) return error;
    if (!keys.VerifyRs256(jwt, error)) return error;
    if (!CheckIdTokenClaims(jwt, {"http://127.0.0.1:1", "skyvane-desktop", nonce, "", kNow}, error)) return error;
    return "ok";
  }
  // A fixed present, passed to the claims check, keeps the time cases independent of the machine's
  // clock.
  static constexpr int64_t kNow = 1800000000;
  test::TestSigner signer;
  RsaKeySet keys;
};

TEST_F(IdTokenCheck, TakesOnlyAGenuineTokenForThisGameAndThisSignIn) {
  EXPECT_EQ(Check(signer.Sign(Claims())), "ok");
  struct Case {
    const char* what;
    std::function<std::string()> token;
    // A part of the message that must appear, which ties each refusal to its reason and not just
    // to failure.
    const char* error;
  } cases[] = {
      {"other issuer", [&] { auto c = Claims(); c["iss"] = "http://evil"; return signer.Sign(c); }, "another issuer"},
      {"other audience", [&] { auto c = Claims(); c["aud"] = "other-app"; return signer.Sign(c); }, "not for this game"},
      {"audience list without azp", [&] { auto c = Claims(); c["aud"] = {"skyvane-desktop", "x"}; return signer.Sign(c); },
       "another party"},
      {"expired", [&] { auto c = Claims(); c["exp"] = kNow - 61; return signer.Sign(c); }, "expired"},
      {"from the future", [&] { auto c = Claims(); c["iat"] = kNow + 120; return signer.Sign(c); }, "future"},
      {"other nonce", [&] { auto c = Claims(); c["nonce"] = "n-2"; return signer.Sign(c); }, "nonce mismatch"},
      {"no nonce", [&] { auto c = Claims(); c.erase("nonce"); return signer.Sign(c); }, "nonce mismatch"},
      {"payload changed after signing",
       [&] {
         std::string t = signer.Sign(Claims());
         // The first piece kept ends with the first dot and the last one starts at the second, so
         // header and signature stay as signed around a new payload.
         const size_t a = t.find('.'), b = t.find('.', a + 1);
         auto c = Claims();
         c["sub"] = "player-2";
         return t.substr(0, a + 1) + Base64UrlEncode(c.dump()) + t.substr(b);
       },
       "signature does not match"},
      {"alg none", [&] { return Base64UrlEncode(R"({"alg":"none"})") + "." + Base64UrlEncode(Claims().dump()) + "."; },
       "not signed with RS256"},
      {"signed by a stranger", [&] { test::TestSigner other("stranger"); return other.Sign(Claims()); }, "does not publish"},
      {"not a JWT", [] { return std::string("abc.def"); }, "not a compact JWT"},
  };
  // The streamed message is evaluated only on failure, so the second token is normally not built.
  for (const Case& c : cases) EXPECT_NE(Check(c.token()).find(c.error), std::string::npos) << c.what << ": " << Check(c.token());
}

TEST(LoginStore, KeepsTheLoginOwnerOnlyAndDropsADamagedFile) {
  sky::test::TempDir dir;
  // The login folder does not exist yet, so Save has to create it, and its mode is checked below
  // along with the file's.
  TokenStore store(dir.path() / "login" / "state.json");
  StoredLogin s;
  s.configFingerprint = "f";
  s.refreshToken = "refresh-secret";
  s.apiToken = "api-secret";
  s.apiExpiresAt = 42;
  std::string error;
  ASSERT_TRUE(store.Save(s, error)) << error;
  struct stat st{};
  ASSERT_EQ(::stat(store.file().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(store.file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  StoredLogin back;
  ASSERT_TRUE(store.Load(back, error));
  EXPECT_EQ(back.refreshToken, "refresh-secret");
  EXPECT_EQ(back.apiExpiresAt, 42);

  // Cut-off JSON, an empty file, a wrong root type and a version the store does not accept.
  for (const char* damaged : {"{\"version\":1,", "", "[]", "{\"version\":9}"}) {
    // The temporary stream closes at the end of this statement, so the text is on disk before Load
    // reads it. It also creates the file anew, since the previous round removed it.
    std::ofstream(store.file(), std::ios::trunc) << damaged;
    error.clear();
    EXPECT_FALSE(store.Load(back, error)) << damaged;
    EXPECT_NE(error.find("removed"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(store.file()));
  }
}

TEST(LoopbackRedirect, ReadsTheQueryOfTheRedirectOnly) {
  // A plus sign means a space while %2B means a plus, so plus signs must be replaced before
  // percent decoding. Of two values for state the first one counts.
  auto q = ParseQuery("code=a%2Bb&state=x+y&state=second&empty=&flag");
  EXPECT_EQ(q["code"], "a+b");
  EXPECT_EQ(q["state"], "x y");
  EXPECT_EQ(q["empty"], "");
  // Asked with count because indexing would insert the missing key.
  EXPECT_TRUE(q.count("flag"));
}

}  // namespace
}  // namespace sky::login
