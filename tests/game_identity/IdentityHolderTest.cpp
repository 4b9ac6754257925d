// The identity holder: who gets the token and when, the page script's deliveries, guest play and the start-up
// chain to the gaming platform (a stand-in on loopback), the profile records, and the Base64 encoders.
#include "tests/game_identity/IdentityRig.h"

#include "game/backend/EventLogger.h"
#include "game/core/EventManager.h"
#include "game/identity/EncodeDecode.h"
#include "game/identity/SSOHelperAndroid.h"
#include "platform/core/Base64.h"

namespace skyvane::test {
namespace {

using Answers = std::vector<std::pair<bool, std::string>>;

// Adds an answer recorder to the shared rig, so a test can compare who was answered, in what order
// and with what.
class IdentityHolderTest : public IdentityRig {
 protected:
  // Each answer is stored as "who:token", or "who:message" on failure. The callback keeps a
  // reference to the list and the bare name pointer, so both must outlive the waiting request; the
  // tests pass locals and literals.
  SSOHelper::TokenCallback Record(Answers& into, const char* who) {
    return [&into, who](bool ok, const std::string& token) { into.push_back({ok, std::string(who) + ":" + token}); };
  }
};

TEST_F(IdentityHolderTest, TokenRequestsAreServedInOrderByEachDelivery) {
  // Built without a platform address, because these cases concern only the queue of requests and
  // not the start-up calls.
  Build(false);
  Answers answers;
  // Each row runs against the same holder. The last column is the number of requests that should
  // still be queued after the row has run.
  struct Case {
    const char* what;
    std::function<void()> run;
    Answers expected;
    size_t stillWaiting;
  } cases[] = {
      {"a token at hand answers at once",
       [&] {
         helper->_root.token.value = "t1";
         helper->GetToken(Record(answers, "a"));
       },
       {{true, "a:t1"}}, 0},
      {"two waiting requests hear a delivery once each, in order",
       [&] {
         helper->GetToken(Record(answers, "a"));
         helper->GetToken(Record(answers, "b"));
         helper->UpdateAuthDataCallback(R"({"authenticated":true,"token":"t2"})");
       },
       {{true, "a:t2"}, {true, "b:t2"}}, 0},
      {"a failed delivery answers false and keeps them for the next",
       [&] {
         // One request gets two answers here: the failure is reported but leaves it queued, and
         // the next delivery answers it again and removes it.
         helper->GetToken(Record(answers, "a"));
         helper->UpdateAuthDataFallback("network down");
         helper->UpdateAuthDataCallback(R"({"authenticated":true,"token":"t3"})");
       },
       {{false, "a:network down"}, {true, "a:t3"}}, 0},
      {"a refresh with no data answers with no token",
       [&] {
         // The answer is a success with an empty token, so a caller cannot take true to mean that
         // it holds a token.
         helper->GetToken(Record(answers, "a"));
         helper->RefreshAuthData();
       },
       {{true, "a:"}}, 0},
      {"a guest is told at once that there is no token",
       [&] {
         helper->ContinueAsGuest();
         helper->GetToken(Record(answers, "a"));
         helper->GetToken(Record(answers, "b"));
       },
       {{false, std::string("a:") + SSOHelper::kNoTokenForGuest}, {false, std::string("b:") + SSOHelper::kNoTokenForGuest}},
       0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous row left. BeginLogin puts the holder back into a pending login,
    // where requests wait, and the answers are emptied last so that only the row's own are
    // compared.
    helper->_root = SSOAuthData{};
    helper->BeginLogin();
    answers.clear();
    c.run();
    EXPECT_EQ(answers, c.expected);
    EXPECT_EQ(helper->gettingTokenAct.size(), c.stillWaiting);
  }
  // The message is appended to the prefix without a space, hence "datanetwork".
  EXPECT_TRUE(log.ContainsExact("Unable to read datanetwork down"));
  EXPECT_TRUE(log.ContainsExact("Getting updated auth data"));
}

TEST_F(IdentityHolderTest, ATokenAboutToExpireIsRenewedBeforeItIsHandedOut) {
  Build(false);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  // Builds the three dot-separated parts of a JWT around a chosen expiry in epoch seconds. The
  // third part is a fixed text and no real signature, which is enough because the holder only has
  // to read the expiry.
  auto jwt = [](int64_t exp) {
    return sky::Base64UrlEncode(R"({"alg":"RS256"})") + "." +
           sky::Base64UrlEncode(nlohmann::json{{"exp", exp}}.dump()) + ".c2ln";
  };
  int renewals = 0;
  // The renewer just counts and brings nothing back, so the test decides through DeliverToken when
  // a renewal ends and with what.
  helper->SetTokenRenewer([&] { ++renewals; });
  helper->_root.authenticated = true;
  Answers answers;

  // Ten minutes left is enough: the answer comes within the call and no renewal starts.
  helper->_root.token.value = jwt(now + 600);
  helper->GetToken(Record(answers, "fresh"));
  EXPECT_EQ(renewals, 0);
  ASSERT_EQ(answers.size(), 1u);

  // Thirty seconds left is still valid but counts as due. The margin therefore lies somewhere
  // between 30 and 600 seconds, and the number of answers stays at one until the new token
  // arrives.
  helper->_root.token.value = jwt(now + 30);
  helper->GetToken(Record(answers, "due"));
  EXPECT_EQ(renewals, 1);
  EXPECT_EQ(answers.size(), 1u) << "the request waits for the renewed token";
  helper->DeliverToken("renewed");
  EXPECT_EQ(answers.back(), (std::pair<bool, std::string>{true, "due:renewed"}));

  // A renewal that brings nothing back ends the login: the waiting hear "no token" and the player is a guest.
  helper->_root.token.value = jwt(now - 5);
  helper->GetToken(Record(answers, "late"));
  helper->DeliverToken("");
  EXPECT_EQ(answers.back(), (std::pair<bool, std::string>{false, std::string("late:") + SSOHelper::kNoTokenForGuest}));
  EXPECT_FALSE(helper->isLoggedIn());
  EXPECT_TRUE(helper->playingAsGuest());
  EXPECT_TRUE(log.Contains("The login has ended; playing on as a guest"));
}

TEST_F(IdentityHolderTest, NoTokenAfterASignInEndsAsAGuestInsteadOfSigningInAgain) {
  Build(false);
  // The login component joins while the object is off, so it is first enabled by the
  // SetActive(true) that follows.
  services->SetActive(false);
  auto* android = services->AddComponent<SSOHelperAndroid>();
  services->SetActive(true);
  Step(2);  // first start: a guest
  // Drops the lines of the first start, so the checks below see only what the sign-in causes.
  log.Clear();
  // The message name is matched as text, so it has to keep this exact spelling. No token follows
  // it, which is the situation under test.
  android->OnPluginMessage("LoginSucess", "authorized");
  ASSERT_TRUE(StepUntil([&] { return log.Contains("Login: no token after signing in; playing on as a guest"); }, 200));
  EXPECT_FALSE(log.Contains("Check isValid ::")) << "the interactive login is not started again";
  EXPECT_TRUE(helper->playingAsGuest());
}

TEST_F(IdentityHolderTest, AnEmptyTokenNeverBecomesAnEmptyBearer) {
  Build(false);
  helper->_root.authenticated = true;
  // No header at any position may be Authorization. Sending "Bearer " with nothing after it would
  // be a malformed credential instead of an anonymous request.
  for (const auto& [name, value] : EventLogger::RequestHeaders("")) EXPECT_NE(name, "Authorization");
  const auto withToken = EventLogger::RequestHeaders("abc");
  ASSERT_FALSE(withToken.empty());
  EXPECT_EQ(withToken[0], (std::pair<std::string, std::string>{"Authorization", "Bearer abc"}));
}

TEST_F(IdentityHolderTest, AGuestGetsANameAndOneContentDownloadEvenWhenThePlatformIsDown) {
  Build();  // no platform listening: the start-up calls fail
  helper->ContinueAsGuest();
  ASSERT_TRUE(StepUntil([&] { return log.Contains("Gaming api init call is not working"); }));
  // Extra frames give a wrongly repeated download time to show up before the count is checked.
  Step(10);
  EXPECT_TRUE(log.ContainsExact("continue as guest :: "));
  // Nine letters of "GuestUser" and four lowercase hex digits make 13. The search further down
  // starts at index 9, just past the prefix.
  EXPECT_EQ(helper->Username.size(), 13u);
  EXPECT_EQ(helper->Username.rfind("GuestUser", 0), 0u);
  EXPECT_EQ(helper->Username.find_first_not_of("0123456789abcdef", 9), std::string::npos) << helper->Username;
  EXPECT_TRUE(log.ContainsExact("Continuing as guest" + helper->Username));
  EXPECT_EQ(Downloads(), 1) << "started once, not again by the failed init";
}

TEST_F(IdentityHolderTest, APageLoginAnnouncesTheGameWithItsTokenThenReadsTheGameInfo) {
  // Must come before Build, which asks whether the platform is running to choose the base address.
  StartPlatform();
  Build();
  Answers answers;
  // No token exists yet, so this request waits and shows that the page login serves it.
  helper->GetToken(Record(answers, "death"));
  // The data also has a key with a hyphen, read into allowedorigins, and a member the holder does
  // not know, which must not stop it from being read.
  helper->ReadInformation(
      R"({"authenticated":true,"token":"page-token","tokenParsed":{"username":"ada","allowed-origins":["x"]},)"
      R"("idTokenParsed":{"username":"ada"},"somethingNew":1})");
  EXPECT_EQ(helper->Username, "ada");
  EXPECT_EQ(answers, (Answers{{true, "death:page-token"}})) << "the waiting request is served by the login";
  EXPECT_EQ(helper->_root.tokenParsed.allowedorigins, std::vector<std::string>{"x"});
  ASSERT_TRUE(StepUntil([&] { return Downloads() == 1; }));
  EXPECT_TRUE(log.ContainsExact("Init Call Success"));
  EXPECT_EQ(helper->gameInfo.payload.id, "g1");
  // Read only after the download has finished. By then both platform calls have been recorded,
  // init first and the game info second.
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].authorization, "Bearer page-token");
  EXPECT_EQ(calls[1].path, "/api/gameinfo");
  // The game info is asked for without the player's token, so the recorded header is empty.
  EXPECT_EQ(calls[1].authorization, "");
  for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("page-token"), std::string::npos) << line.text;
}

TEST_F(IdentityHolderTest, PageDeliveriesThatAreNotALoginLeaveAGuest) {
  struct Case {
    const char* what;
    const char* data;
    const char* line;
  } cases[] = {
      {"not authenticated", R"({"authenticated":false,"token":"x"})",
       "Root is not Authenticated after parsing||| Current Value: False"},
      {"not JSON", "{\"authenticated\":tru", "The authentication data is not a JSON object; it was not read"},
      {"wrong types", R"({"authenticated":true,"token":42})",
       "The authentication data has members of the wrong type; it was not read"},
  };
  StartPlatform();
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row must produce its own line, so one left by an earlier row may not count.
    log.Clear();
    helper->ReadInformation(c.data);
    EXPECT_TRUE(log.Contains(c.line));
    EXPECT_FALSE(helper->isLoggedIn());
    EXPECT_TRUE(helper->playingAsGuest());
  }
  // The result tells whether the message name is a known one. Unknown names are refused, so the
  // page can reach only the listed handlers.
  EXPECT_FALSE(helper->ReceivePageMessage("DeleteEverything", "x"));
  EXPECT_TRUE(helper->ReceivePageMessage("ReadUserInfoCallback", "{}"));
  EXPECT_TRUE(log.ContainsExact("Sucess Profile Data {}"));
}

TEST_F(IdentityHolderTest, AFailedGameInfoStillStartsTheDownload) {
  // The status is 200 and only the body is bad, so it is the parsing that fails and not the
  // request.
  StartPlatform(200, "<html>not json</html>");
  Build();
  helper->InitGame("skyvane-key");
  ASSERT_TRUE(StepUntil([&] { return Downloads() == 1; }));
  EXPECT_TRUE(log.Contains("Gaming Info Api is not working good not valid JSON"));
  EXPECT_TRUE(log.Contains("The gaming platform did not answer at start-up; playing on as a guest"));
}

TEST_F(IdentityHolderTest, TheProfilePictureEventNeedsAnAddressThatMayBeFetched) {
  Build(false);
  int loaded = 0;
  // The handler refers to a local variable and the event is static. The returned number is needed
  // at the end to remove the handler before that variable goes away.
  const int token = EventManager::OnUserProfileLoaded.Add([&] { ++loaded; });
  // The last address in the list decides: a null there raises nothing although a good one precedes
  // it. Only web addresses pass. The script row needs the delimiter j because its text contains a
  // bracket followed by a quote, which would end a plain raw string.
  struct Case {
    const char* what;
    const char* profile;
    bool raised;
  } cases[] = {
      {"a picture", R"({"username":"ada","attributes":{"avatar_url":["http://127.0.0.1/a.png","https://x/b.png"]}})",
       true},
      {"an empty list", R"({"attributes":{"avatar_url":[]}})", false},
      {"no list", R"({"attributes":{"name":"x"}})", false},
      {"no attributes", R"({"username":"ada"})", false},
      {"a null last entry", R"({"attributes":{"avatar_url":["https://x/b.png",null]}})", false},
      {"a script address", R"j({"attributes":{"avatar_url":["javascript:alert(1)"]}})j", false},
      {"a local file", R"({"attributes":{"avatar_url":["file:///etc/passwd"]}})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loaded = 0;
    // Starts each row from an empty profile, so a picture read earlier cannot raise the event for
    // a row that has none.
    helper->userProfileData = SSOUserProfileData{};
    helper->ReadProfileCallback(c.profile);
    EXPECT_EQ(loaded, c.raised ? 1 : 0);
  }
  EventManager::OnUserProfileLoaded.Remove(token);
}

TEST(EncodeDecode, RoundTripsAnyTextAndRefusesWhatIsNotBase64) {
  for (const char* text : {"", "a", "{\"id\":\"nimbrel-7\",\"name\":\"Zoë\"}", "Ünïcødé ✈ 飞行 🚀", "line\nbreak\t"})
    EXPECT_EQ(EncodeDecode::DecodeString(EncodeDecode::EncodeString(text)), text);
  // The text is four bytes in UTF-8, 5A 6F C3 AB. The first three give "Wm/D" and the last gives
  // "qw" with two padding signs. The slash shows that this is the standard alphabet and not the
  // URL one.
  EXPECT_EQ(EncodeDecode::EncodeString("Zoë"), "Wm/Dqw==");
  // One padding sign missing, a space inside, and characters outside the alphabet. Each must
  // throw; none may be decoded in part.
  for (const char* bad : {"Wm/Dqw=", "Wm/D qw==", "%%%%"})
    EXPECT_THROW(EncodeDecode::DecodeString(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace skyvane::test
