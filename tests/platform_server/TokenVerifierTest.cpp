// Bearer tokens are checked for real: signature against the configured keys, then expiry, issuer and
// audience. Forgeries of every usual kind are refused with a reason that never repeats the token.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "platform/core/Base64.h"
#include "services/httpd/HttpServer.h"
#include "services/platform/DevKeys.h"
#include "services/platform/TokenVerifier.h"
#include "tests/support/EngineFixture.h"

namespace sky::platformserver {
namespace {

using nlohmann::json;
// The verifiers get this fixed time through their clock callback, so cases a second either side of
// a limit give the same answer on every run.
constexpr int64_t kNow = 1'900'000'000;

class TokenVerifierTest : public ::testing::Test {
 protected:
  // Makes two independent key pairs. The verifiers built by Verifier() read only the first one's
  // published set, so a token signed by the second is well formed but names a key they cannot
  // find.
  void SetUp() override {
    std::string error;
    keys_ = DevKeys::OpenOrCreate((dir_.path() / "ours").string(), error);
    other_ = DevKeys::OpenOrCreate((dir_.path() / "theirs").string(), error);
    ASSERT_TRUE(keys_ && other_) << error;
  }
  TokenVerifier Verifier(TokenRules rules = {}) {
    return TokenVerifier(JwksFileKeySource(keys_->jwksPath()), rules, [] { return kNow; });
  }
  // There is no "iss" or "aud" here. Verifiers built with default rules accept that, and a test
  // that sets an issuer and audience must add both claims itself.
  json Claims() const { return {{"sub", "p1"}, {"preferred_username", "Pilot"}, {"iat", kNow}, {"exp", kNow + 600}}; }

  // Declared before the keys, so it is destroyed after them and the folder outlives the objects
  // made from it.
  test::TempDir dir_;
  std::unique_ptr<DevKeys> keys_;
  std::unique_ptr<DevKeys> other_;
};

// Joins three encoded parts with two dots without signing anything. The forgeries therefore have
// the shape of a compact JWT, and the refusal has to come from the algorithm in the header, not
// from the segment count.
std::string Unsigned(const json& header, const json& claims, const std::string& signature = "") {
  return Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(claims.dump()) + "." + Base64UrlEncode(signature);
}

TEST_F(TokenVerifierTest, OnlyAGenuineCurrentTokenPasses) {
  // The 30 is the leeway in seconds. An expiry 20 seconds ago still passes, one 31 seconds ago is
  // refused, and a "nbf" 120 seconds ahead is far outside it.
  TokenRules rules{"https://id.example", "urn:skyvane:platform", 30};
  TokenVerifier verifier = Verifier(rules);
  json good = Claims();
  good["iss"] = rules.issuer;
  // The audience is a list with a foreign entry first, so the verifier must search the list and
  // not just compare its first element.
  good["aud"] = json::array({"other", rules.audience});
  const std::string genuine = keys_->Sign(good);
  std::string tampered = genuine;
  {
    // The same signature over a payload that names another player.
    json evil = good;
    evil["sub"] = "admin";
    // The first dot ends the header and the last one begins the signature. Header and signature
    // are kept as they were, each with its dot, and only the payload between them is swapped.
    const size_t a = genuine.find('.'), b = genuine.rfind('.');
    tampered = genuine.substr(0, a + 1) + Base64UrlEncode(evil.dump()) + genuine.substr(b);
  }
  // Changes one claim of the good set and signs the result again, so the signature is valid and
  // only that claim can cause a refusal. A null value removes the claim, which is how the "no
  // expiry" and "no subject" rows are made.
  auto with = [&](const char* key, json value) {
    json c = good;
    if (value.is_null()) c.erase(key);
    else c[key] = value;
    return keys_->Sign(c);
  };
  struct Case {
    const char* what;
    std::string token;
    const char* why;  // empty: accepted
  };
  const Case cases[] = {
      {"genuine", genuine, ""},
      {"within the leeway after expiry", with("exp", kNow - 20), ""},
      {"expired", with("exp", kNow - 31), "token expired"},
      {"no expiry", with("exp", nullptr), "token has no expiry"},
      {"not valid yet", with("nbf", kNow + 120), "token not valid yet"},
      {"another issuer", with("iss", "https://evil.example"), "token from another issuer"},
      {"another audience", with("aud", "urn:other"), "token for another audience"},
      {"no subject", with("sub", nullptr), "token has no subject"},
      {"signed by another key", other_->Sign(good), "a key the provider does not publish"},
      {"tampered payload", tampered, "signature does not match"},
      {"alg none", Unsigned({{"alg", "none"}}, good), "not signed with RS256"},
      {"HMAC", Unsigned({{"alg", "HS256"}, {"kid", keys_->kid()}}, good, "mac"), "not signed with RS256"},
      {"two segments", "abc.def", "not a compact JWT"},
      {"not base64url", "a*b.c.d", "not base64url"},
      {"segment not JSON", Base64UrlEncode("x") + "." + Base64UrlEncode("y") + ".", "not a JSON object"},
      {"empty", "", "empty token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VerifiedToken out;
    std::string why;
    const bool ok = verifier.Verify(c.token, out, why);
    EXPECT_EQ(ok, std::string(c.why).empty()) << why;
    if (ok) {
      EXPECT_EQ(out.subject, "p1");
      EXPECT_EQ(out.name, "Pilot");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      // The empty token is left out because searching for an empty string succeeds at position 0
      // of any text, so the check would fail for a reason that leaks nothing.
      if (!c.token.empty()) {
        EXPECT_EQ(why.find(c.token), std::string::npos);
      }
    }
  }
}

TEST_F(TokenVerifierTest, KeysFromAnAddressAreFetchedAgainWhenATokenNamesANewKey) {
  // The route handler and the test body share these two. They are atomic so the handler may run on
  // a server thread while the test reads the count or flips the flag.
  std::atomic<int> fetches{0};
  std::atomic<bool> rotated{false};
  auto readFile = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string first = readFile(keys_->jwksPath());
  const std::string second = readFile(other_->jwksPath());
  httpd::Server provider;
  // The flag is read on each request, so setting it changes the published keys without restarting
  // the server.
  provider.Route("GET", "/jwks", [&](const httpd::Request&) {
    ++fetches;
    return httpd::Response::Json(200, rotated ? second : first);
  });
  ASSERT_TRUE(provider.Start());
  TokenVerifier verifier(JwksUrlKeySource(provider.BaseUrl() + "/jwks", /*minRefreshSeconds=*/0), {},
                         [] { return kNow; });
  VerifiedToken out;
  std::string why;
  // The first call has to fetch the set and the second must find its key in the set already held,
  // which leaves the count at 1.
  EXPECT_TRUE(verifier.Verify(keys_->Sign(Claims()), out, why)) << why;
  EXPECT_TRUE(verifier.Verify(keys_->Sign(Claims()), out, why)) << why;
  EXPECT_EQ(fetches.load(), 1) << "known keys are not fetched again";
  rotated = true;
  EXPECT_TRUE(verifier.Verify(other_->Sign(Claims()), out, why)) << why;
  EXPECT_EQ(fetches.load(), 2) << "a new key id fetches the set again";

  // With a refresh interval, a stream of tokens naming unknown keys reaches the provider at most once.
  TokenVerifier guarded(JwksUrlKeySource(provider.BaseUrl() + "/jwks", /*minRefreshSeconds=*/60), {},
                        [] { return kNow; });
  // The provider serves the first set again, so the other key stays unknown to the new verifier
  // whatever it fetches.
  rotated = false;
  EXPECT_TRUE(guarded.Verify(keys_->Sign(Claims()), out, why));
  // Taken after the verifier's own first fetch. The five unknown tokens that follow fall inside
  // the 60 second interval and must add nothing to the count.
  const int before = fetches.load();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(guarded.Verify(other_->Sign(Claims()), out, why));
  EXPECT_EQ(fetches.load(), before);
  provider.Stop();

  // The provider down: a clear reason, no crash.
  TokenVerifier orphan(JwksUrlKeySource(provider.BaseUrl() + "/jwks"), {}, [] { return kNow; });
  // This verifier is new and holds no keys, so it has to ask the stopped server and must turn the
  // failed fetch into a refusal.
  EXPECT_FALSE(orphan.Verify(keys_->Sign(Claims()), out, why));
  EXPECT_NE(why.find("keys from"), std::string::npos) << why;
}

TEST_F(TokenVerifierTest, KeySetsWithoutAUsableKeyAreRefused) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Each row fails at a different depth: the text, the type of "keys", an empty list, a key that
  // is not RSA, an RSA modulus that is too short, and one that does not decode. All rows expect a
  // refusal, which is why the error text is checked without a condition below.
  const Case cases[] = {
      {"not json", false},
      {R"({"keys": {}})", false},
      {R"({"keys": []})", false},
      {R"({"keys": [{"kty": "EC", "crv": "P-256", "x": "AA", "y": "AA"}]})", false},
      {R"({"keys": [{"kty": "RSA", "n": "AQAB", "e": "AQAB"}]})", false},  // far too short
      {R"({"keys": [{"kty": "RSA", "n": "!!", "e": "AQAB"}]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    login::RsaKeySet keys;
    std::string error;
    EXPECT_EQ(keys.Parse(c.text, error), c.ok);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace sky::platformserver
