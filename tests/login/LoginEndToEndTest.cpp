// The login plug-in against the real identity provider on loopback, with the system browser played by
// headless Chromium (services/identity/tools/browser.mjs, started through the app's URL opener): sign-in,
// the next start's silent login, refresh, sign-out, and every way a sign-in can go wrong. Each case ends in a
// callback with a clear log line; none leaves the plug-in waiting.
#include <gtest/gtest.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/app/AppServices.h"
#include "platform/core/Base64.h"
#include "platform/core/Log.h"
#include "platform/login/SsoManager.h"
#include "services/httpd/HttpServer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ServiceProcess.h"

namespace sky::login {
namespace {

using namespace std::chrono_literals;

// A sign-in plug-in is driven through whole sessions against a live identity provider, and what it
// reports back is checked. One provider process serves the suite, while each test has its own data
// folder, clock offset, message list and browser settings. StartManager comes first, then calls on
// the manager queue work, and Next pumps that queue until a callback lands in messages_. Browsers
// are separate processes: they take their orders from environment variables and answer through a
// report file, which the fixture polls to learn when they are done.
struct Message {
  std::string object, method, argument;
};

// A file that does not exist yet reads as empty text, so the report can be polled before a browser
// has written to it.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The manager is given the address of activity_, whose callbacks capture this fixture, so both
// must outlive it.
class LoginEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    provider_ = new test::ServiceProcess();
    // Tokens live 90 s: past the plug-in's one-minute margin, so a clock moved 45 s on makes them due.
    if (!test::StartIdentityProvider(*provider_, {"--access-token-ttl", "90"})) {
      delete provider_;
      // The null pointer tells SetUp that the start failed. Its assertion then stops each test
      // before the body runs.
      provider_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete provider_;
    provider_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(provider_) << "the identity provider did not start";
    issuer_ = provider_->address();
    browser_.SetBrowserCommand(std::string(SKY_SOURCE_DIR) + "/services/identity/tools/browser.mjs");
    report_ = data_.path() / "browser.jsonl";
    ::setenv("SKYVANE_BROWSER_REPORT", report_.c_str(), 1);
    // The default is a sign-in that succeeds; tests that want another outcome call SetBrowser
    // again before the browser opens.
    SetBrowser("login", "pilot", "skyvane-pilot");
    // Each attempt is counted, because WaitForBrowsers expects one report line per opening. A test
    // can set rewriteUrl_ to alter the address on its way to the browser.
    activity_.openUrl = [this](const std::string& url) {
      ++browserOpens_;
      return browser_.OpenURL(rewriteUrl_ ? rewriteUrl_(url) : url);
    };
    activity_.dataDirectory = data_.path();
    activity_.sendMessage = [this](const std::string& o, const std::string& m, const std::string& a) {
      messages_.push_back({o, m, a});
    };
    activity_.browserTimeout = 120s;
    // Whole seconds since the epoch plus an offset, so a test can age tokens by raising
    // clockAhead_ instead of sleeping.
    activity_.now = [this] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                 .count() + clockAhead_;
    };
  }

  void TearDown() override {
    // The manager goes before the wait, while the callbacks and members it may still reach are
    // alive.
    manager_.reset();
    // Browsers run on their own; each one is let finish before its test's folder goes.
    WaitForBrowsers();
    ::unsetenv("SKYVANE_BROWSER_REPORT");
    // No token reaches the log, whatever happened.
    for (const std::string& t : tokensSeen_)
      for (const auto& line : log_.lines()) EXPECT_EQ(line.text.find(t), std::string::npos) << line.text;
  }

  // A browser process inherits these variables when it is launched, so they must be set before the
  // call that opens it. A later change does not reach one already running.
  static void SetBrowser(const char* action, const char* user, const char* password) {
    ::setenv("SKYVANE_BROWSER_ACTION", action, 1);
    ::setenv("SKYVANE_BROWSER_USER", user, 1);
    ::setenv("SKYVANE_BROWSER_PASSWORD", password, 1);
  }

  // Without an argument the configuration points at the suite's provider; a test passes another
  // discovery address to send the plug-in elsewhere.
  std::string Config(const std::string& discovery = "") const {
    nlohmann::json c = {{"client_id", "skyvane-desktop"},
                        {"redirect_uri", "http://127.0.0.1/oauth2redirect"},
                        {"end_session_redirect_uri", "http://127.0.0.1/oauth2redirect"},
                        {"authorization_scope", "openid email profile offline_access game"},
                        {"discovery_uri", discovery.empty() ? issuer_ + "/.well-known/openid-configuration" : discovery},
                        {"https_required", true},
                        {"api_resource", "urn:skyvane:platform"}};
    return c.dump();
  }

  // A manager as the game makes one at start: configured, initialised, with the data folder of this test.
  void StartManager(const std::string& config) {
    // The old reference is dropped before getInstance is asked again, and leftover messages are
    // cleared so that Next cannot return one from the earlier run.
    manager_.reset();
    messages_.clear();
    manager_ = SsoManager::getInstance(&activity_);
    manager_->setConfigValues(config);
    manager_->init(&activity_);
  }

  // Runs the plug-in's queue dry, delivering its messages as the game's frames would.
  Message Next() {
    // The limit is longer than the 120 s browser timeout, so the plug-in's own timeout is reported
    // before this one gives up.
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (messages_.empty() && std::chrono::steady_clock::now() < deadline) {
      manager_->DeliverMessages();
      std::this_thread::sleep_for(2ms);
    }
    // No callback name matches this marker, so a test that got no answer fails its method check
    // with a readable value.
    if (messages_.empty()) return {"", "<none>", ""};
    // One call hands out just the oldest message; later ones stay queued for the next call.
    Message m = messages_.front();
    messages_.erase(messages_.begin());
    return m;
  }

  // Returns whichever callback arrives first. The message's method tells success from failure, and
  // on failure its argument is the reason.
  Message Login() {
    manager_->initializeAppAuth();
    manager_->login("SSOHelperAndroid", "LoginSucess", "LoginFail");
    return Next();
  }

  std::string Token() {
    manager_->getToken("SSOHelperAndroid", "OnTokenCallBAck");
    Message m = Next();
    EXPECT_EQ(m.method, "OnTokenCallBAck");
    // Kept for TearDown's search of the log. An empty answer must stay out, since an empty string
    // is found in any line and would fail that search.
    if (!m.argument.empty()) tokensSeen_.push_back(m.argument);
    return m.argument;
  }

  // Each browser run ends with one report line; the game hears the redirect before the browser is done.
  void WaitForBrowsers() const {
    // Lines are counted against openings, so with no browser opened this returns at once. When the
    // time runs out it returns without failing the test.
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string text = ReadFile(report_);
      if (std::count(text.begin(), text.end(), '\n') >= browserOpens_) return;
      std::this_thread::sleep_for(20ms);
    }
  }

  nlohmann::json BrowserReport() const {
    WaitForBrowsers();
    std::istringstream lines(ReadFile(report_));
    std::string line, last;
    while (std::getline(lines, line))
      if (!line.empty()) last = line;
    // With no report line the result is an empty object, and value() then gives its defaults.
    return nlohmann::json::parse(last.empty() ? "{}" : last, nullptr, false);
  }

  static nlohmann::json Payload(const std::string& jwt) {
    // A JWT is header, payload and signature joined by dots. For "aa.bb.cc" a is 2 and b is 5, so
    // the substring starts at 3 with length 2 and gives "bb". The signature is not checked here.
    const size_t a = jwt.find('.'), b = jwt.find('.', a + 1);
    auto bytes = Base64UrlDecode(jwt.substr(a + 1, b - a - 1));
    return nlohmann::json::parse(bytes.value_or("{}"), nullptr, false);
  }

  static inline test::ServiceProcess* provider_ = nullptr;
  std::string issuer_;
  test::TempDir data_;
  std::filesystem::path report_;
  DesktopAppServices browser_;
  std::function<std::string(const std::string&)> rewriteUrl_;
  int browserOpens_ = 0;
  // Seconds added to the plug-in's clock.
  int64_t clockAhead_ = 0;
  LoginActivity activity_;
  std::shared_ptr<SsoManager> manager_;
  std::vector<Message> messages_;
  std::vector<std::string> tokensSeen_;
  LogCapture log_;
};

TEST_F(LoginEndToEnd, SignInThenSilentStartThenRefreshThenSignOut) {
  StartManager(Config());
  ASSERT_TRUE(manager_->isValid());
  EXPECT_FALSE(manager_->hasConfigurationChanged());

  const Message signedIn = Login();
  // Wall clock in milliseconds, because it is set against submittedAt, a time written by another
  // process.
  const int64_t storedAt =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  ASSERT_EQ(signedIn.method, "LoginSucess") << signedIn.argument << "\n" << provider_->output();
  const nlohmann::json report = BrowserReport();
  ASSERT_EQ(report.value("outcome", ""), "done");
  EXPECT_NE(report.value("text", "").find("go back to the game"), std::string::npos);
  std::printf("[ measure ] login round trip, form posted to tokens stored: %lld ms\n",
              static_cast<long long>(storedAt - report.value("submittedAt", int64_t(0))));

  const std::filesystem::path stateFile = data_.path() / "login" / "state.json";
  struct stat st{};
  ASSERT_EQ(::stat(stateFile.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The token for the gaming platform is a JWT for it, from our issuer, naming the player.
  const std::string api = Token();
  const nlohmann::json claims = Payload(api);
  EXPECT_EQ(claims.value("aud", ""), "urn:skyvane:platform");
  EXPECT_EQ(claims.value("iss", ""), issuer_);
  EXPECT_EQ(Token(), api) << "a token with time left is handed out again, not refreshed";

  manager_->getUserPrile("SSOHelperAndroid", "OnProfileSuccess", "ProfileGettingFailed");
  const Message profile = Next();
  ASSERT_EQ(profile.method, "OnProfileSuccess") << profile.argument;
  const nlohmann::json p = nlohmann::json::parse(profile.argument);
  EXPECT_EQ(p.value("username", ""), "pilot");
  EXPECT_EQ(p.value("name", ""), "Ada Pilot");
  EXPECT_EQ(p.value("picture", ""), issuer_ + "/pictures/pilot.png");

  // The next start: a new plug-in on the same data folder has the login without a browser.
  const int opensBefore = browserOpens_;
  const auto silentStart = std::chrono::steady_clock::now();
  StartManager(Config());
  EXPECT_FALSE(manager_->hasConfigurationChanged());
  // The same token comes back only while more than the one-minute margin is left, so of its 90 s
  // fewer than about 30 may have passed by now.
  EXPECT_EQ(Token(), api);
  manager_->getUserPrile("SSOHelperAndroid", "OnProfileSuccess", "ProfileGettingFailed");
  EXPECT_EQ(Next().method, "OnProfileSuccess");
  std::printf("[ measure ] silent login at start (token and profile): %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - silentStart)
                                         .count()));
  EXPECT_EQ(browserOpens_, opensBefore);

  // Within a minute of expiry the token is refreshed before it is handed out.
  clockAhead_ = 45;
  // With the clock 45 s ahead at most 45 of the 90 s remain, which is under the 60 s margin.
  const std::string refreshed = Token();
  EXPECT_NE(refreshed, api);
  // A new token, but still for the same player.
  EXPECT_EQ(Payload(refreshed).value("sub", ""), claims.value("sub", ""));
  clockAhead_ = 0;

  // Sign-out: the kept login is revoked and gone; the browser is shown the provider's sign-out page.
  SetBrowser("logout", "", "");
  manager_->endSession();
  // endSession is given no callback names, so there is no message for Next to wait for and the
  // test waits for the queue to finish instead.
  ASSERT_TRUE(manager_->WaitIdle(20s));
  EXPECT_TRUE(log_.Contains("Login: session ended"));
  EXPECT_FALSE(std::filesystem::exists(stateFile));
  StartManager(Config());
  EXPECT_EQ(Token(), "");
}

TEST_F(LoginEndToEnd, EveryFailedSignInEndsInTheFailureCallbackWithItsReason) {
  // A null rewrite becomes an empty std::function, which openUrl tests before calling, so the
  // address goes through unchanged. With a wrong password the browser is never sent back and only
  // the timeout ends the case, hence 8 s there instead of 120.
  struct Case {
    const char* what;
    const char* action;
    const char* password;
    std::function<std::string(const std::string&)> rewrite;
    std::chrono::milliseconds browserTimeout;
    const char* reason;
  } cases[] = {
      {"wrong password", "login", "not-the-password", nullptr, 8s, "the browser did not come back within 8 s"},
      {"cancelled in the browser", "cancel", "", nullptr, 120s, "refused the sign-in: access_denied"},
      {"state changed on the way", "login", "skyvane-pilot",
       [](const std::string& u) { return std::regex_replace(u, std::regex("state=[^&]*"), "state=forged"); }, 120s,
       "state mismatch"},
      {"nonce changed on the way", "login", "skyvane-pilot",
       [](const std::string& u) { return std::regex_replace(u, std::regex("nonce=[^&]*"), "nonce=forged"); }, 120s,
       "nonce mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBrowser(c.action, "pilot", c.password);
    rewriteUrl_ = c.rewrite;
    activity_.browserTimeout = c.browserTimeout;
    StartManager(Config());
    const Message m = Login();
    // The callback can come while the browser is still running. Waiting here keeps its run from
    // overlapping the next case, which changes the environment and the rewrite.
    WaitForBrowsers();
    EXPECT_EQ(m.method, "LoginFail");
    EXPECT_NE(m.argument.find(c.reason), std::string::npos) << m.argument;
    // The log must carry the same reason that the callback received.
    EXPECT_TRUE(log_.Contains(std::string("Login: sign-in failed: ") + m.argument));
    EXPECT_FALSE(std::filesystem::exists(data_.path() / "login" / "state.json"));
  }
}

TEST_F(LoginEndToEnd, AProviderThatIsDownFailsAtOnceWithoutABrowser) {
  // A port that was free a moment ago: nothing listens there.
  httpd::Server gone;
  ASSERT_TRUE(gone.Start());
  const std::string address = gone.BaseUrl();
  gone.Stop();
  StartManager(Config(address + "/.well-known/openid-configuration"));
  const Message m = Login();
  EXPECT_EQ(m.method, "LoginFail");
  EXPECT_NE(m.argument.find("unreachable"), std::string::npos) << m.argument;
  // The provider's address book is fetched before any page is opened, so a failure there leaves
  // the count at zero.
  EXPECT_EQ(browserOpens_, 0);
  EXPECT_EQ(Token(), "");
}

// A token endpoint in between that changes the identity token it passes on.
size_t Collect(char* d, size_t s, size_t n, void* out) {
  // curl's data has no terminating zero, so the length must be passed along.
  static_cast<std::string*>(out)->append(d, s * n);
  // Any other count would make curl abort the transfer.
  return s * n;
}

TEST_F(LoginEndToEnd, ATamperedIdentityTokenIsRefused) {
  const std::string tokenUrl = issuer_ + "/token";
  httpd::Server proxy;
  proxy.Route("POST", "/token", [tokenUrl](const httpd::Request& r) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, tokenUrl.c_str());
    // Setting the fields also turns the request into a POST. curl keeps the pointer without
    // copying, so the body has to live until the transfer is done, as the request does here.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, r.body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_object() && j.contains("id_token")) {
      std::string t = j["id_token"];
      const size_t a = t.find('.'), b = t.find('.', a + 1);
      nlohmann::json claims = nlohmann::json::parse(*Base64UrlDecode(t.substr(a + 1, b - a - 1)));
      claims["sub"] = "someone-else";
      // The header with its dot and the signature with its dot are kept, and only the middle is
      // replaced. The signature therefore still belongs to the old claims.
      j["id_token"] = t.substr(0, a + 1) + Base64UrlEncode(claims.dump()) + t.substr(b);
    }
    // The provider's status is passed on, so the plug-in sees an ordinary token answer apart from
    // the altered claim.
    return httpd::Response::Json(int(status), j.dump());
  });
  ASSERT_TRUE(proxy.Start());
  // The endpoints are set one by one so that the token request alone goes through the proxy. The
  // signing keys still come straight from the provider, which leaves the changed payload as the
  // one thing that does not fit.
  nlohmann::json config = nlohmann::json::parse(Config());
  config["discovery_uri"] = "";
  config["issuer"] = issuer_;
  config["authorization_endpoint_uri"] = issuer_ + "/auth";
  config["token_endpoint_uri"] = proxy.BaseUrl() + "/token";
  config["jwks_uri"] = issuer_ + "/jwks";
  config["user_info_endpoint_uri"] = issuer_ + "/me";
  StartManager(config.dump());
  const Message m = Login();
  EXPECT_EQ(m.method, "LoginFail");
  EXPECT_NE(m.argument.find("the identity token failed its check: the token's signature does not match"),
            std::string::npos)
      << m.argument;
  // The refused tokens must not have been stored either.
  EXPECT_FALSE(std::filesystem::exists(data_.path() / "login" / "state.json"));
}

}  // namespace
}  // namespace sky::login
