// The real platform server program on a loopback port, as the game and hostile clients meet it.
#include <gtest/gtest.h>

#include "platform/core/Base64.h"
#include "tests/platform_server/PlatformCalls.h"
#include "tests/support/LocalPlatform.h"

namespace sky::test {
namespace {

using nlohmann::json;

// GoogleTest makes a new fixture for each test, so every test starts a server of its own, and the
// players and scores of one test are set up within it.
class PlatformServerTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running against a server that did not start.
  void SetUp() override { ASSERT_TRUE(platform_.Start()); }

  // An empty token leaves the Authorization header out altogether. That differs from sending an
  // empty bearer: an event without the header is accepted, while an empty bearer gets 401.
  HttpHeaders GameHeaders(const std::string& token = {}) const {
    HttpHeaders h;
    if (!token.empty()) h.emplace_back("Authorization", "Bearer " + token);
    h.emplace_back("key", LocalPlatform::kGameKey);
    h.emplace_back("device_id", "device-1");
    h.emplace_back("platform", "Linux");
    h.emplace_back("version", "0.1.0");
    return h;
  }
  CallResult Event(const std::string& token, const std::string& type, int score) {
    return PostJson(client_, platform_.Api("game/event"), GameHeaders(token),
                    json{{"event_type", type}, {"score", score}}.dump());
  }

  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  LocalPlatform platform_;
  HttpClient client_;
};

TEST_F(PlatformServerTest, CallersAreCheckedAndBadBodiesGetClearRefusals) {
  const std::string token = platform_.Token("p1", "Pilot");
  // The negative lifetime makes a token that has already run out, though it comes from the
  // server's own keys.
  const std::string expired = platform_.Token("p1", "Pilot", -120);
  std::string error;
  // These keys come from a separate folder, so the forged token names the same player and has time
  // left, and differs in who issued it.
  const auto stranger = platformserver::DevKeys::OpenOrCreate((platform_.folder().path() / "stranger").string(), error);
  const std::string forged = stranger->PlayerToken("p1", "Pilot", 600);
  const std::string goodEvent = R"({"event_type": "skyvane_coins", "score": 3})";
  auto withKey = [](std::string key) { return HttpHeaders{{"key", key}}; };
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    HttpHeaders headers;
    std::string body;  // sent as application/json when not empty
    long status;
  };
  // A missing or wrong game key gives 403, a bad or missing login 401 and a malformed body 400. An
  // event may come without a token, but a token that is sent must be good. The oversized score,
  // 4294967296, is 2 to the power 32, one more than 32 bits can hold. The huge body is 204800
  // spaces. In the encoded id %76 stands for the letter v, so it names the same board as skyvane.
  const Case cases[] = {
      {"game info", "GET", "game/info", withKey(LocalPlatform::kGameKey), "", 200},
      {"no key", "GET", "game/info", {}, "", 403},
      {"wrong key", "GET", "game/info", withKey("guess"), "", 403},
      {"event without login", "POST", "game/event", GameHeaders(), goodEvent, 200},
      {"event with login", "POST", "game/event", GameHeaders(token), goodEvent, 200},
      {"forged token", "POST", "game/event", GameHeaders(forged), goodEvent, 401},
      {"expired token", "POST", "game/event", GameHeaders(expired), goodEvent, 401},
      {"empty bearer", "POST", "game/event", {{"Authorization", "Bearer "}, {"key", LocalPlatform::kGameKey}}, goodEvent, 401},
      {"not a bearer", "POST", "game/event", {{"Authorization", "Basic eDp5"}, {"key", LocalPlatform::kGameKey}}, goodEvent, 401},
      {"garbage body", "POST", "game/event", GameHeaders(), "{not json", 400},
      {"list body", "POST", "game/event", GameHeaders(), "[1]", 400},
      {"score as text", "POST", "game/event", GameHeaders(), R"({"event_type": "x", "score": "3"})", 400},
      {"score too large", "POST", "game/event", GameHeaders(), R"({"event_type": "x", "score": 4294967296})", 400},
      {"no event type", "POST", "game/event", GameHeaders(), R"({"score": 3})", 400},
      {"attr_data not an object", "POST", "game/event", GameHeaders(), R"({"event_type": "x", "score": 1, "attr_data": 5})", 400},
      {"unknown keys ignored", "POST", "game/event", GameHeaders(), R"({"event_type": "x", "score": 1, "extra": [1]})", 200},
      {"huge body", "POST", "game/event", GameHeaders(), std::string(200 * 1024, ' '), 413},
      {"player info needs a login", "GET", "game/player", withKey(LocalPlatform::kGameKey), "", 401},
      {"player info", "GET", "game/player", GameHeaders(token), "", 200},
      {"avatar get needs a login", "GET", "avatar/get", {}, "", 401},
      {"avatar data not base64", "POST", "avatar/set", {{"Authorization", "Bearer " + token}},
       R"({"type": "NIMBREL", "action": "DEFAULT", "data": "%%%"})", 400},
      {"unknown game's ranking", "GET", "game/ranking/nothing", {}, "", 404},
      {"ranking by an encoded id", "GET", "game/ranking/sky%76ane", {}, "", 200},
      {"no such call", "GET", "game/nothing", {}, "", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty body in the table means a request without one, which also goes out without a
    // content type.
    CallResult r = c.body.empty() ? Call(client_, c.method, platform_.Api(c.path), c.headers)
                                  : PostJson(client_, platform_.Api(c.path), c.headers, c.body);
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.status == 413) continue;  // refused by the HTTP layer before any handler reads it
    // This must be fatal, because indexing a JSON list or string by key below would throw.
    ASSERT_TRUE(r.json.is_object()) << "every answer is a JSON record: " << r.body;
    if (c.status >= 400) {
      // Indexing a missing key yields null here, so an answer without a message fails the check
      // instead of throwing.
      EXPECT_TRUE(r.json["message"].is_string() && !r.json["message"].get<std::string>().empty()) << r.body;
    }
  }
  // Another content type is refused rather than guessed at.
  auto plain = GameHeaders();
  // Body and game headers are those of an accepted row, so only the content type can cause the
  // 415.
  plain.emplace_back("Content-Type", "text/plain");
  EXPECT_EQ(Call(client_, "POST", platform_.Api("game/event"), plain, &goodEvent).status, 415);

  const std::string output = platform_.output();
  EXPECT_EQ(output.find(token), std::string::npos) << "tokens never reach the server's log";
  EXPECT_EQ(output.find(forged), std::string::npos);
  EXPECT_EQ(output.find(LocalPlatform::kGameKey), std::string::npos) << "nor does the game key";
  // This line has to be present, which also shows that the searches above looked through real
  // output and not an empty string.
  EXPECT_NE(output.find("refused (403): unknown game key"), std::string::npos) << output;
}

// The events are chosen so that best score and total disagree. Pilot sends 12 and 25, for a best
// of 25 and a total of 37, and still ranks below Racer, whose single 30 gives the smaller total.
// Drifter's extra 1 makes 31 and breaks the tie with Racer.
TEST_F(PlatformServerTest, RankingsReadBackWhatTheEventsWrote) {
  const std::string pilot = platform_.Token("p1", "Pilot");
  const std::string racer = platform_.Token("p2", "Racer");
  const std::string drifter = platform_.Token("p3", "Drifter");
  ASSERT_EQ(Event(pilot, "skyvane_coins", 12).status, 200);
  ASSERT_EQ(Event(racer, "skyvane_coins", 30).status, 200);
  ASSERT_EQ(Event(pilot, "skyvane_coins", 25).status, 200);
  ASSERT_EQ(Event(drifter, "skyvane_coins", 30).status, 200);
  ASSERT_EQ(Event(drifter, "skyvane_coins", 1).status, 200);
  ASSERT_EQ(Event(pilot, "skyvane_distance", 9000).status, 200);  // another board
  // An empty token sends no login, so the event is accepted, but its 500 must not top the board.
  ASSERT_EQ(Event("", "skyvane_coins", 500).status, 200);          // no player to rank
  // Text that would change a spliced statement is stored as it is.
  ASSERT_EQ(Event(racer, "skyvane_coins'); DROP TABLE events; --", 1).status, 200);

  CallResult r = Call(client_, "GET", platform_.Api("game/ranking/skyvane"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["payload"]["id"], "skyvane");
  EXPECT_EQ(r.json["payload"]["type"], "skyvane_coins");
  // This refers into r.json, so r has to stay alive and unchanged while the rows are read.
  const json& data = r.json["payload"]["data"];
  // Three rows means that neither the event without a player nor the oddly named event type got
  // in.
  ASSERT_EQ(data.size(), 3u) << r.body;
  struct Row {
    const char* name;
    int highest;
    int total;
  };
  // Best score first; equal bests go to the larger total.
  const Row expected[] = {{"Drifter", 30, 31}, {"Racer", 30, 30}, {"Pilot", 25, 37}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(data[i]["player_name"], expected[i].name);
    // The key is spelled this way in the answer, and a client has to read it under exactly this
    // name.
    EXPECT_EQ(data[i]["highes_score"], expected[i].highest);
    EXPECT_EQ(data[i]["total_score"], expected[i].total);
    EXPECT_EQ(data[i]["rank"], static_cast<int>(i + 1));
  }

  CallResult mine = Call(client_, "GET", platform_.Api("game/player"), GameHeaders(pilot));
  ASSERT_EQ(mine.status, 200) << mine.body;
  // Only the two coin events count here: the average is (12 + 25) / 2 = 18.5, and the distance of
  // 9000 is left out.
  EXPECT_EQ(mine.json["payload"]["default_leaderboard"], (json{{"highest", 25}, {"lowest", 12}, {"avg", 18.5}, {"total", 37}}));
  // The experience total comes from the distance event alone; with the coins added it would be
  // 9037.
  EXPECT_EQ(mine.json["payload"]["xp_points"]["total"], 9000);
}

TEST_F(PlatformServerTest, AvatarSetThenGetRoundTripsTheRecord) {
  const std::string token = platform_.Token("p1", "Pilot");
  const HttpHeaders auth = {{"Authorization", "Bearer " + token}};
  CallResult none = Call(client_, "GET", platform_.Api("avatar/get"), auth);
  ASSERT_EQ(none.status, 200);
  // A player without a choice gets status 200 and no payload, not an error, so a client must test
  // for the key.
  EXPECT_FALSE(none.json.contains("payload")) << "nothing stored yet: no payload";

  const std::string item = R"({"name":"Zoli","code":"ZOLI","itemId":7,"webgl_url":"http://x/zoli.skb"})";
  const json payload = {{"type", "NIMBREL"}, {"data", Base64Encode(item)}, {"action", "DEFAULT"}};
  ASSERT_EQ(PostJson(client_, platform_.Api("avatar/set"), auth, payload.dump()).status, 200);
  CallResult back = Call(client_, "GET", platform_.Api("avatar/get"), auth);
  ASSERT_EQ(back.status, 200);
  EXPECT_EQ(back.json["status"], "success");
  // JSON objects compare by keys and values, so the order in which the server writes the fields
  // does not matter.
  EXPECT_EQ(back.json["payload"], payload);
  // The decoded text must match character for character, which a server that parsed the item and
  // wrote it out again could fail.
  EXPECT_EQ(Base64Decode(back.json["payload"]["data"].get<std::string>()), item);

  // Another player sees only their own choice.
  CallResult other = Call(client_, "GET", platform_.Api("avatar/get"), {{"Authorization", "Bearer " + platform_.Token("p2", "Racer")}});
  // Pilot's choice is stored by now, so an answer without a payload shows that choices are kept by
  // player.
  EXPECT_FALSE(other.json.contains("payload"));
}

// A choice whose data is not Base64 of a JSON record is refused with one line that says why, and the choice
// stored before it is what the next read gets.
TEST_F(PlatformServerTest, ABadAvatarChoiceIsRefusedOnceAndTheStoredOneStays) {
  const HttpHeaders auth = {{"Authorization", "Bearer " + platform_.Token("p1", "Pilot")}};
  const std::string item = R"({"name":"Zoli","code":"ZOLI","itemId":7,"webgl_url":"http://x/zoli.skb"})";
  const json good = {{"type", "NIMBREL"}, {"data", Base64Encode(item)}, {"action", "DEFAULT"}};
  // A good choice is stored first, so that each refusal below has something it could damage.
  ASSERT_EQ(PostJson(client_, platform_.Api("avatar/set"), auth, good.dump()).status, 200);

  struct Case {
    const char* what;
    std::string data;
    const char* reason;
  };
  // Two rows fail at decoding and three decode but hold no JSON record. The stray character goes
  // into the middle of otherwise good Base64, so a decoder that skips unknown characters would
  // wrongly accept it. A list is valid JSON and is still refused, because a record is required.
  const Case cases[] = {
      {"not Base64 at all", "%%%", "\"data\" is not Base64"},
      {"Base64 with a stray character", Base64Encode(item).insert(8, "*"), "\"data\" is not Base64"},
      {"Base64 of text that is not JSON", Base64Encode("{\"name\": \"Zo"), "\"data\" does not hold a JSON record"},
      {"Base64 of a JSON list", Base64Encode("[1, 2]"), "\"data\" does not hold a JSON record"},
      {"Base64 of nothing", "", "\"data\" does not hold a JSON record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const json bad = {{"type", "NIMBREL"}, {"data", c.data}, {"action", "DEFAULT"}};
    CallResult r = PostJson(client_, platform_.Api("avatar/set"), auth, bad.dump());
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.json["message"], c.reason) << r.body;
    // Reading back after every refusal, not once at the end, ties a lost choice to the row that
    // caused it.
    CallResult back = Call(client_, "GET", platform_.Api("avatar/get"), auth);
    ASSERT_EQ(back.status, 200);
    EXPECT_EQ(back.json["payload"], good) << "the earlier choice is kept whole";
  }
  // One line per refusal, naming the call and the reason (and never the data).
  ASSERT_TRUE(platform_.WaitForOutput("refused (400): \"data\" does not hold a JSON record"));
  // The output is taken after the wait above, because the server is a separate program and its log
  // lines may arrive later than its answers.
  const std::string output = platform_.output();
  auto count = [&](const std::string& text) {
    int n = 0;
    // The search resumes one character after each match, so no match is counted twice.
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
  };
  // The counts follow the table, two rows of the first kind and three of the second. A refusal
  // logged twice would raise them.
  EXPECT_EQ(count("POST /api/avatar/set refused (400): \"data\" is not Base64"), 2) << output;
  EXPECT_EQ(count("POST /api/avatar/set refused (400): \"data\" does not hold a JSON record"), 3) << output;
  // The first bad row sent this text as its data, so finding it would mean the log repeats what
  // players send.
  EXPECT_EQ(output.find("%%%"), std::string::npos) << output;
}

TEST_F(PlatformServerTest, ScoreServerPathsKeepEachPlayersOwnRecord) {
  const std::string pilot = platform_.Token("p1", "Pilot");
  const std::string racer = platform_.Token("p2", "Racer");
  const std::string base = platform_.url() + "/score/";
  // These paths take the player's token in a Token header, with neither a bearer prefix nor the
  // game key.
  CallResult signIn = Call(client_, "GET", base + "signin/authtoken", {{"Token", pilot}});
  ASSERT_EQ(signIn.status, 200) << signIn.body;
  EXPECT_EQ(signIn.json["value"]["player"]["username"], "Pilot");
  // Racer signs in but posts no score, and appears in the top ten below with 0.
  ASSERT_EQ(Call(client_, "GET", base + "signin/authtoken", {{"Token", racer}}).status, 200);

  auto post = [&](const std::string& path, const std::string& token, const json& body) {
    return PostJson(client_, base + path, {{"Token", token}}, body.dump());
  };
  EXPECT_EQ(post("playerdata/updateuserscore", pilot, {{"username", "Pilot"}, {"score", 1200}}).json["value"], 1200);
  // The answer holds the stored best, not the score just sent: 800 after 1200 still gives 1200.
  EXPECT_EQ(post("playerdata/updateuserscore", pilot, {{"username", "Pilot"}, {"score", 800}}).json["value"], 1200)
      << "the high score only rises";
  EXPECT_EQ(post("playerdata/addcoins", pilot, {{"username", "Pilot"}, {"score", 40}}).json["value"], 40);
  // Coins add up, unlike the high score: 40 and then 2 make 42.
  EXPECT_EQ(post("playerdata/addcoins", pilot, {{"username", "Pilot"}, {"score", 2}}).json["value"], 42);
  EXPECT_EQ(post("playerdata/updatemultiplayerdata", racer, {{"username", "Racer"}, {"result", true}}).status, 200);

  // Racer's valid token is used with Pilot's name. The -42 would take exactly the coins Pilot has
  // gathered.
  CallResult theft = post("playerdata/addcoins", racer, {{"username", "Pilot"}, {"score", -42}});
  EXPECT_EQ(theft.status, 403) << "a token changes only its own player's record";
  // Refusals on these paths carry their text under "reason", where the api calls use "message".
  EXPECT_TRUE(theft.json["reason"].is_string());
  // No usable token gives 401, while a good token for the wrong player gave 403 above.
  EXPECT_EQ(post("playerdata/addcoins", "", {{"username", "Pilot"}, {"score", 1}}).status, 401);
  // The result must be a boolean, and the refused text must not count as a match: the race board
  // below still shows one.
  EXPECT_EQ(post("playerdata/updatemultiplayerdata", racer, {{"username", "Racer"}, {"result", "yes"}}).status, 400);
  EXPECT_EQ(PostJson(client_, base + "login", {}, R"({"username":"Pilot","password":"x","game_id":"skyvane"})").status, 403);

  CallResult top = Call(client_, "GET", base + "playerdata/gettopten");
  // The board is ordered by score and has one entry for each player, however many scores were
  // sent.
  EXPECT_EQ(top.json["value"], (json::array({{{"username", "Pilot"}, {"score", 1200}}, {{"username", "Racer"}, {"score", 0}}})));
  CallResult race = Call(client_, "GET", base + "playerdata/gettoptenmultiplayerleaderboard");
  // Pilot has signed in but reported no match, so this board leaves him out.
  EXPECT_EQ(race.json["value"], (json::array({{{"username", "Racer"}, {"winCount", 1}, {"totalMatches", 1}}})));
  CallResult values = Call(client_, "GET", base + "playerdata/defaultnimbrelvalues");
  EXPECT_EQ(values.json["value"].size(), 3u);
}

TEST_F(PlatformServerTest, AFloodOfRefusalsLeavesAShortLogAndAWorkingServer) {
  // All 60 requests carry a wrong key and come in quick succession, so a log with one line for
  // each would be easy to tell from a limited one.
  for (int i = 0; i < 60; ++i) Call(client_, "GET", platform_.Api("game/info"), {{"key", "guess"}});
  // The pause lasts a little over a second, long enough for the burst's window to have passed when
  // the next refusal comes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Call(client_, "GET", platform_.Api("game/info"), {{"key", "guess"}});  // closes the burst's window
  // The same client with the right key must be served at once; the refusals may shorten the log
  // but must not shut callers out.
  CallResult ok = Call(client_, "GET", platform_.Api("game/info"), {{"key", LocalPlatform::kGameKey}});
  EXPECT_EQ(ok.status, 200);
  const std::string output = platform_.output();
  int lines = 0;
  // Stepping one past each match keeps the loop from finding the same line forever.
  for (size_t at = 0; (at = output.find("refused (403)", at)) != std::string::npos; ++at) ++lines;
  // There were 61 refusals in all, so 22 lines leaves room for a few slow seconds but not for one
  // line each.
  EXPECT_LE(lines, 22) << "refusals are logged a few a second, not one line each";
  // The refusals that got no line of their own still have to show up in a summary.
  EXPECT_NE(output.find("more requests refused"), std::string::npos) << output;
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

// The request is made by hand because the shared helper returns status and body only, and this
// test also needs a response header.
TEST(PlatformServerPages, ThePrivacyPolicyTheGameLinksToIsAPageOfTheServer) {
  LocalPlatform platform;
  ASSERT_TRUE(platform.Start());
  HttpClient client;
  auto request = HttpRequest::Create(platform.url() + "/privacy", "GET");
  bool done = false;
  client.Send(request, [&](HttpRequest&) { done = true; });
  // Each round sleeps at least a millisecond, so 10000 rounds give the server ten seconds or more
  // before the test gives up.
  for (int i = 0; i < 10000 && !done; ++i) {
    client.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The answer is read only once the callback has run, so an unfinished request ends the test
  // here.
  ASSERT_TRUE(done);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_NE(request->GetResponseHeader("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(request->text().find("<h1>Skyvane privacy policy</h1>"), std::string::npos);
  // A page that stands alone: nothing fetched from anywhere else.
  EXPECT_EQ(request->text().find("http"), std::string::npos);
}

}  // namespace
}  // namespace sky::test
