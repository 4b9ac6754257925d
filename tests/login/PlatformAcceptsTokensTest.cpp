// The gaming platform (services/platform) checking the game's tokens against the identity provider's published
// keys: the token a sign-in gives is accepted for an event, one changed on the way, one signed by a stranger
// and one that has expired (signed with the provider's own key) are refused.
#include <gtest/gtest.h>
#include <curl/curl.h>

#include <chrono>

#include "platform/app/AppServices.h"
#include "platform/core/Base64.h"
#include "platform/login/SsoManager.h"
#include "tests/login/TestKeys.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ServiceProcess.h"

namespace sky::login {
namespace {

using namespace std::chrono_literals;

// The write callback for libcurl. The data has no terminating zero, hence the explicit length, and
// returning any other number than was offered would abort the transfer.
size_t Collect(char* d, size_t s, size_t n, void* out) {
  static_cast<std::string*>(out)->append(d, s * n);
  return s * n;
}

// Returns the HTTP status, or 0 when the transfer itself failed. As 0 is neither 200 nor 401, a
// server that is down cannot pass for one that refuses.
long PostEvent(const std::string& url, const std::string& token) {
  CURL* curl = curl_easy_init();
  std::string body = R"({"event_type":"skyvane_coins","score":3})", answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  // The list copies the string, so the temporary may go at once.
  headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  headers = curl_slist_append(headers, "key: skyvane-local-dev-key");
  headers = curl_slist_append(headers, "device_id: test-device");
  headers = curl_slist_append(headers, "platform: Linux");
  headers = curl_slist_append(headers, "version: 0.1.0");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // Makes the request a POST. libcurl keeps only the pointer, so body has to live until the
  // transfer is over.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  // Without a callback libcurl would write the answer to standard output.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // The handle uses this list without copying it, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}

TEST(PlatformAcceptsTokens, TheSignInsTokenIsTakenAndForgedOrExpiredOnesAreNot) {
  // Declared first so that it outlives the process objects below, whose key file and data lie in
  // it.
  sky::test::TempDir dir;
  // The provider gets this file, and the signing tool further down reads it again; that is how the
  // expired token carries the provider's own signature.
  const std::string keys = (dir.path() / "provider-keys.json").string();
  sky::test::ServiceProcess provider;
  ASSERT_TRUE(sky::test::StartIdentityProvider(provider, {"--keys", keys}));
  // The platform needs this address as issuer and for the key set, so the provider must be up
  // first.
  const std::string issuer = provider.address();
  sky::test::ServiceProcess platform;
  ASSERT_TRUE(platform.Start({SKY_PLATFORM_SERVER_BIN, "--port", "0", "--data", (dir.path() / "platform").string(),
                              "--jwks-url", issuer + "/jwks", "--issuer", issuer, "--audience", "urn:skyvane:platform"},
                             "platform server listening on"))
      << platform.output();
  const std::string eventUrl = platform.address() + "/api/game/event";

  // A real sign-in through the browser.
  DesktopAppServices browser;
  browser.SetBrowserCommand(std::string(SKY_SOURCE_DIR) + "/services/identity/tools/browser.mjs");
  const std::string report = (dir.path() / "browser.jsonl").string();
  ::setenv("SKYVANE_BROWSER_REPORT", report.c_str(), 1);
  ::setenv("SKYVANE_BROWSER_ACTION", "login", 1);
  ::setenv("SKYVANE_BROWSER_USER", "racer", 1);
  ::setenv("SKYVANE_BROWSER_PASSWORD", "skyvane-racer", 1);
  // Pairs of callback name and argument, in order of arrival.
  std::vector<std::pair<std::string, std::string>> messages;
  LoginActivity activity;
  activity.openUrl = [&](const std::string& url) { return browser.OpenURL(url); };
  activity.dataDirectory = dir.path() / "game";
  activity.sendMessage = [&](const std::string&, const std::string& m, const std::string& a) { messages.push_back({m, a}); };
  auto manager = SsoManager::getInstance(&activity);
  // The api_resource has to equal the audience given to the platform above, or even the genuine
  // token would be refused.
  manager->setConfigValues(nlohmann::json{{"client_id", "skyvane-desktop"},
                                          {"redirect_uri", "http://127.0.0.1/oauth2redirect"},
                                          {"authorization_scope", "openid profile offline_access game"},
                                          {"discovery_uri", issuer + "/.well-known/openid-configuration"},
                                          {"api_resource", "urn:skyvane:platform"}}
                               .dump());
  manager->init(&activity);
  manager->login("SSOHelperAndroid", "LoginSucess", "LoginFail");
  manager->getToken("SSOHelperAndroid", "OnTokenCallBAck");
  // Both requests must be finished before messages is read: the first entry belongs to the login,
  // the second carries the token.
  ASSERT_TRUE(manager->WaitIdle(60s));
  ASSERT_EQ(messages.size(), 2u);
  ASSERT_EQ(messages[0].first, "LoginSucess") << messages[0].second;
  const std::string token = messages[1].second;
  ASSERT_FALSE(token.empty());

  // The genuine token goes first: once it is accepted, the later 401 answers cannot come from the
  // address, the headers or the body.
  EXPECT_EQ(PostEvent(eventUrl, token), 200) << platform.output();

  // For "h.p.s" a is 1 and b is 3, so the payload starts at 2 and is b - a - 1 = 1 character long.
  const size_t a = token.find('.'), b = token.find('.', a + 1);
  nlohmann::json claims = nlohmann::json::parse(*Base64UrlDecode(token.substr(a + 1, b - a - 1)));
  nlohmann::json changed = claims;
  changed["sub"] = "someone-else";
  // The header and signature are kept, so only the payload no longer fits.
  const std::string tampered = token.substr(0, a + 1) + Base64UrlEncode(changed.dump()) + token.substr(b);
  // Signs the unchanged claims, which leaves the key as the only thing wrong.
  test::TestSigner stranger("stranger");
  // The real clock is needed here because the platform runs as a process of its own and judges
  // expiry by its own time.
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  nlohmann::json old = claims;
  // Issued two hours ago and expired one hour ago: the times stay in a sensible order and only the
  // expiry is to blame.
  old["iat"] = now - 7200;
  old["exp"] = now - 3600;
  sky::test::ServiceProcess signer;
  ASSERT_TRUE(signer.Start({"node", std::string(SKY_SOURCE_DIR) + "/services/identity/tools/sign-token.mjs", keys,
                            old.dump()},
                           "", 20s));
  // For this tool the address is the token it printed.
  const std::string expired = signer.address();
  // Two dots show that the tool gave a compact JWT and not an error text, which would be refused
  // for the wrong reason.
  ASSERT_EQ(std::count(expired.begin(), expired.end(), '.'), 2) << expired;

  struct Case {
    const char* what;
    std::string token;
  } refused[] = {{"changed on the way", tampered}, {"signed by a stranger", stranger.Sign(claims)}, {"expired", expired}};
  for (const Case& c : refused) EXPECT_EQ(PostEvent(eventUrl, c.token), 401) << c.what;
  ::unsetenv("SKYVANE_BROWSER_REPORT");
  // The browser finishes after the redirect; give it its moment before the folder goes.
  for (int i = 0; i < 300 && !std::filesystem::exists(report); ++i) std::this_thread::sleep_for(20ms);
}

}  // namespace
}  // namespace sky::login
