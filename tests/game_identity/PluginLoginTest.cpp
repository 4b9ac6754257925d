// The plug-in login as a player meets it, against the real identity provider on loopback, with headless
// Chromium as the system browser (opened through the app's URL opener) and a gaming-platform stand-in: first
// start as a guest, sign-in from the login overlay, the silent login of the next start, sign-out, and a kept
// login whose provider is down. Every path ends signed in or as a guest, with the content download started.
#include "tests/game_identity/IdentityRig.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "game/core/GamePreferences.h"
#include "game/identity/SSOHelperAndroid.h"
#include "game/identity/SSOLogin.h"
#include "platform/app/AppServices.h"
#include "platform/prefs/DataDirectory.h"
#include "platform/prefs/PlayerPrefs.h"
#include "tests/support/ServiceProcess.h"

namespace skyvane::test {
namespace {

using namespace std::chrono_literals;

// Reads the bytes unchanged. A file that does not exist gives an empty string, which BrowserRuns
// relies on before the first browser has written its report.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Fixture that joins the app's real URL opener, an identity provider process shared by the suite,
// and a platform server made anew for each test. Tests drive it in the order BuildLogin, wait,
// act, and may use Restart to imitate a second program run.
class PluginLoginTest : public IdentityRig {
 protected:
  // The provider starts once for all tests. If it fails, the pointer is reset to null and the
  // assertion in SetUp then fails each test before its body runs.
  static void SetUpTestSuite() {
    provider_ = new sky::test::ServiceProcess();
    if (!sky::test::StartIdentityProvider(*provider_)) {
      delete provider_;
      provider_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete provider_;
    provider_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(provider_) << "the identity provider did not start";
    app_.SetBrowserCommand(std::string(SKY_SOURCE_DIR) + "/services/identity/tools/browser.mjs");
    // The current services are a global pointer to a member of this fixture, so TearDown has to
    // clear it before the fixture is destroyed.
    sky::AppServices::SetCurrent(&app_);
    // Placed beside the data directory and not in it, but still below the folder that the token
    // search at the end of the sign-out test walks through.
    report_ = sky::UserDataDirectory().parent_path() / "browser-report.jsonl";
    ::setenv("SKYVANE_BROWSER_REPORT", report_.c_str(), 1);
    ::setenv("SKYVANE_BROWSER_ACTION", "login", 1);
    ::setenv("SKYVANE_BROWSER_USER", "pilot", 1);
    ::setenv("SKYVANE_BROWSER_PASSWORD", "skyvane-pilot", 1);
    // BuildLogin takes the platform's address without asking whether it runs, so the server must
    // be up before any test body starts.
    StartPlatform();
  }

  void TearDown() override {
    // Comes first because a browser may still be finishing its page and writing its report while
    // the rest is taken down.
    WaitForBrowsers();
    sky::AppServices::SetCurrent(nullptr);
    ::unsetenv("SKYVANE_BROWSER_REPORT");
  }

  // The first scene's identity objects: the holder with the plug-in login, and the login overlay.
  void BuildLogin(const std::string& discovery = "") {
    sky::GameObject* go = sky::GameObject::Create("SSOHelper");
    // Kept off until every field below is filled in, so that no component wakes with half of its
    // configuration.
    go->SetActive(false);
    api = go->AddComponent<APIController>();
    helper = go->AddComponent<SSOHelper>();
    helper->gameConfigData = std::make_shared<GamingAPI::GameConfigData>();
    helper->gameConfigData->gameKey.value = "skyvane-key";
    helper->devGamingApiUrlConfig = std::make_shared<GamingAPIConfig>();
    helper->devGamingApiUrlConfig->baseUrl = platform.BaseUrl() + "/api";
    helper->devGamingApiUrlConfig->initCallUrl = "init";
    helper->devGamingApiUrlConfig->gameInfoUri = "gameinfo";
    android = go->AddComponent<SSOHelperAndroid>();
    SSOPluginConfig& c = android->developmentConfiguration;
    c.client_id = "skyvane-desktop";
    // Sign-in and sign-out return to the same address.
    c.redirect_uri = c.end_session_redirect_uri = "http://127.0.0.1/oauth2redirect";
    c.authorization_scope = "openid email profile offline_access game";
    // With no argument the login uses the suite's provider. A test passes its own address to point
    // it at one that does not answer.
    c.discovery_uri = discovery.empty() ? provider_->address() + "/.well-known/openid-configuration" : discovery;
    c.api_resource = "urn:skyvane:platform";
    services = go;

    sky::GameObject* overlay = sky::GameObject::Create("SSOLogin");
    overlay->SetActive(false);
    login = overlay->AddComponent<SSOLogin>();
    continuePanel = sky::GameObject::Create("ContinueWithKestrix");
    thankYou = sky::GameObject::Create("ThankYouScreen");
    login->ContinueWithKestrix = continuePanel;
    login->ThankYouScreen = thankYou;
    nameText = sky::GameObject::Create("Name")->AddComponent<sky::Text>();
    // A marker text: if it is still there later, the overlay never wrote a name.
    nameText->set_text("(unchanged)");
    login->ThankYouNameText = nameText;
    // The holder is switched on before the overlay, so it is already active when the overlay
    // wakes.
    go->SetActive(true);
    overlay->SetActive(true);
  }

  // A new start: the identity objects go, and come back from the same saved data.
  void Restart(const std::string& discovery = "") {
    // Preferences and the login store are not touched, and they are what the next start finds. The
    // frames in between run without any identity object.
    sky::DestroyImmediate(services);
    sky::DestroyImmediate(login->gameObject());
    Step(2);
    // A new program run would start with no API controller yet.
    APIController::isCreated = false;
    BuildLogin(discovery);
  }

  // Limits by time where StepUntil limits by frames, since a real browser and provider take as
  // long as they take. The condition is asked once more at the end, so one that becomes true just
  // at the deadline still counts.
  template <class F>
  bool WaitFor(F done, std::chrono::seconds limit = 150s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      Step();
      std::this_thread::sleep_for(2ms);
    }
    return done();
  }

  // The report gets one line per browser run, so the number of line ends is the number of finished
  // runs.
  int BrowserRuns() const {
    const std::string text = ReadFile(report_);
    return int(std::count(text.begin(), text.end(), '\n'));
  }
  // Returns at once when no browser was opened, and gives up without a failure after 90 seconds.
  // It only sleeps and runs no frames, so the game does not move on meanwhile.
  void WaitForBrowsers() {
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < deadline && BrowserRuns() < browserOpened_) std::this_thread::sleep_for(20ms);
  }

  // A refusal comes back in angle brackets, so it cannot be mistaken for a token and is never
  // empty. Empty is what the loop takes as no answer yet.
  std::string Token() {
    std::string got;
    helper->GetToken([&](bool ok, const std::string& t) { got = ok ? t : "<" + t + ">"; });
    WaitFor([&] { return !got.empty(); }, 20s);
    return got;
  }

  static inline sky::test::ServiceProcess* provider_ = nullptr;
  sky::DesktopAppServices app_;
  std::filesystem::path report_;
  // The total number of browser runs the test expects in the report. Tests set it by hand whenever
  // they cause one.
  int browserOpened_ = 0;
  SSOHelperAndroid* android = nullptr;
  SSOLogin* login = nullptr;
  sky::GameObject* continuePanel = nullptr;
  sky::GameObject* thankYou = nullptr;
  sky::Text* nameText = nullptr;
};

TEST_F(PluginLoginTest, AFirstStartIsAGuestAtOnceAndTheOverlayOffersTheLogin) {
  BuildLogin();
  // The download comes at the end of the start-up chain, so waiting for it means that the guest
  // start has settled.
  ASSERT_TRUE(WaitFor([&] { return Downloads() == 1; }, 20s));
  EXPECT_TRUE(helper->playingAsGuest());
  EXPECT_EQ(helper->Username.rfind("GuestUser", 0), 0u);
  EXPECT_FALSE(log.Contains("Logged in"));
  EXPECT_EQ(BrowserRuns(), 0);
  EXPECT_EQ(Token(), std::string("<") + SSOHelper::kNoTokenForGuest + ">");

  // Called directly to make the overlay choose its panel again from the present login state.
  login->HandleLoginUI();
  EXPECT_TRUE(continuePanel->activeSelf());
  EXPECT_FALSE(thankYou->activeSelf());
}

TEST_F(PluginLoginTest, SignInFromTheOverlayThenASilentStartThenSignOut) {
  BuildLogin();
  ASSERT_TRUE(WaitFor([&] { return Downloads() == 1; }, 20s));
  const std::string guestName = helper->Username;

  login->Login();
  // Set before the first assertion that can end the test, so TearDown waits for this browser even
  // when the sign-in fails.
  browserOpened_ = 1;
  ASSERT_TRUE(WaitFor([&] { return helper->isLoggedIn(); })) << provider_->output();
  EXPECT_EQ(helper->Username, "pilot");
  // The fallback is the opposite of the expected value, here and after the sign-out. A missing key
  // therefore cannot pass for a stored one.
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::LoginKey, 0), 1);
  EXPECT_EQ(android->ProfileData.picture, provider_->address() + "/pictures/pilot.png");
  const std::string token = Token();
  // Two dots mean three parts. An opaque access token would have none and fail here.
  ASSERT_EQ(std::count(token.begin(), token.end(), '.'), 2) << "a JWT for the gaming platform";
  // The guest start has already announced the game once, so the announcement made by the sign-in
  // is the second.
  ASSERT_TRUE(WaitFor([&] { return log.Count("Init Call Success") >= 2; }, 20s));
  bool initWithToken = false;
  // The list also holds the guest's calls and the game info requests, so it is enough that one
  // init call carries the token.
  for (const PlatformCall& c : Calls()) initWithToken = initWithToken || (c.path == "/api/init" && c.authorization == "Bearer " + token);
  EXPECT_TRUE(initWithToken) << "signed in, the game is announced with the player's token";
  EXPECT_EQ(Downloads(), 1) << "the environments are not downloaded a second time";

  // Nothing on screen shows the token: no text of any object holds it.
  sky::ForEachSceneObject(true, [&](sky::GameObject* go) {
    if (sky::Text* t = go->GetComponent<sky::Text>()) EXPECT_EQ(t->text().find(token), std::string::npos) << go->name();
  });

  login->HandleLoginUI();
  EXPECT_TRUE(thankYou->activeSelf());
  EXPECT_FALSE(continuePanel->activeSelf());
  EXPECT_EQ(nameText->text(), "(unchanged)") << "a plug-in login has no identity token for the name";

  // The next start signs in without a browser.
  const int runsBefore = BrowserRuns();
  const auto silentStart = std::chrono::steady_clock::now();
  Restart();
  ASSERT_TRUE(WaitFor([&] { return helper->isLoggedIn(); }, 20s)) << ::testing::PrintToString(log.Texts());
  std::printf("[ measure ] silent login at start, to signed in: %lld ms\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - silentStart)
                      .count()));
  EXPECT_TRUE(log.Contains("Logged in"));
  EXPECT_EQ(BrowserRuns(), runsBefore);
  EXPECT_EQ(helper->Username, "pilot");
  EXPECT_NE(guestName, helper->Username);

  // Sign-out: no login is kept, the player is a guest, a late profile answer changes nothing.
  ::setenv("SKYVANE_BROWSER_ACTION", "logout", 1);
  login->LogOut();
  // A total and not an increase: the earlier runs plus the one that the sign-out opens. The action
  // was switched to logout beforehand, because the browser takes it from the environment when it
  // starts.
  browserOpened_ = runsBefore + 1;
  ASSERT_TRUE(WaitFor([&] { return log.Contains("Login: session ended"); }, 20s)) << ::testing::PrintToString(log.Texts());
  EXPECT_EQ(sky::PlayerPrefs::GetInt(GamePreferences::LoginKey, 1), 0);
  EXPECT_FALSE(helper->isLoggedIn());
  EXPECT_TRUE(helper->Username.empty());
  login->HandleLoginUI();
  EXPECT_TRUE(continuePanel->activeSelf());
  EXPECT_FALSE(thankYou->activeSelf());
  // Imitates a profile answer that was still on its way at sign-out. It must not give the guest
  // the name of a player.
  android->OnProfileSuccess(R"({"username":"late"})");
  EXPECT_TRUE(helper->Username.empty());
  EXPECT_FALSE(std::filesystem::exists(sky::UserDataDirectory() / "login" / "state.json"));
  // The report has to be complete before the files are searched below, as it is one of them.
  WaitForBrowsers();

  // No token in any log line, nor in any file but the login store (gone now).
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
  // The search starts one level above the data directory, so it covers the browser report as well
  // as the saved data.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sky::UserDataDirectory().parent_path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(ReadFile(entry.path()).find(token), std::string::npos) << entry.path();
  }
}

TEST_F(PluginLoginTest, AKeptLoginWhoseProviderIsDownPlaysOnAsAGuest) {
  // Only the flag is set and no login is stored. That is enough to send the start down the silent
  // login path.
  sky::PlayerPrefs::SetInt(GamePreferences::LoginKey, 1);
  // Starting a server and stopping it again yields a loopback address whose port was free a moment
  // ago, so connections to it are refused quickly.
  sky::httpd::Server gone;
  ASSERT_TRUE(gone.Start());
  const std::string address = gone.BaseUrl();
  gone.Stop();
  BuildLogin(address + "/.well-known/openid-configuration");
  ASSERT_TRUE(WaitFor([&] { return Downloads() == 1; }, 20s));
  // This line appears because a login was kept, before the provider has been reached. It does not
  // show that the sign-in worked, as the next check makes plain.
  EXPECT_TRUE(log.Contains("Logged in"));
  EXPECT_TRUE(log.Contains("Login: sign-in failed: the identity provider is unreachable"));
  EXPECT_TRUE(helper->playingAsGuest());
  EXPECT_EQ(helper->Username.rfind("GuestUser", 0), 0u);
  // A failed silent login must not open the browser on its own; only the player starts an
  // interactive one.
  EXPECT_EQ(BrowserRuns(), 0);
}

}  // namespace
}  // namespace skyvane::test
