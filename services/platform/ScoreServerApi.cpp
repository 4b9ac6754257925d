// The score server's paths, for the game's connected score-server setting. Answers are the envelope the
// game's handlers read: {"value": ...} on success, {"status": <code>, "reason": ...} with an error status on
// refusal. Every call that names a player needs that player's token in the "Token" header; only the public
// top lists and the default avatar values are open.
#include <fmt/format.h>

#include "services/platform/PlatformServer.h"
#include "services/platform/RouteHelpers.h"

namespace sky::platformserver {

namespace {

using httpd::Request;
using httpd::Response;

constexpr size_t kMaxUsername = 128;
constexpr int kTopCount = 10;

// Wins and matches are left out; UpdateMultiplayer reports those. The 64-bit numbers are clamped
// to what a 32-bit field can hold.
OJson PlayerJson(const ScorePlayer& p) {
  return {{"username", p.username},   {"firstName", p.firstName},         {"lastName", p.lastName},
          {"coins", ClampToInt32(p.coins)}, {"highScore", ClampToInt32(p.highScore)}, {"id", ClampToInt32(p.id)}};
}

// Handlers for the score calls. The checking helpers return nullopt to go on, or the finished
// refusal that the handler must return at once. Only a reference to the context is held, so the
// context must outlive the routes.
class ScoreApi {
 public:
  explicit ScoreApi(ServerContext& context) : c_(context) {}

  // Refusals go through here so that each one is both logged and sent in the score envelope.
  Response Refuse(const Request& request, int status, const std::string& why) {
    c_.refusals.Refused(request, status, why);
    return JsonReply(status, {{"status", status}, {"reason", why}});
  }

  static Response Value(OJson value) { return JsonReply(200, {{"status", 200}, {"value", std::move(value)}}); }

  // The player the "Token" header belongs to.
  std::optional<Response> SignedIn(const Request& request, VerifiedToken& who) {
    const std::string token = request.Header("Token");
    if (token.empty()) return Refuse(request, 401, "this call needs the player's token");
    std::string why;
    // Without a configured verifier no token can be accepted, so the call ends in 401 as well.
    if (!c_.verifier || !c_.verifier->Verify(token, who, why)) return Refuse(request, 401, why);
    return std::nullopt;
  }

  // The body's "username", which must be the signed-in player's own record.
  std::optional<Response> OwnRecord(const Request& request, OJson& body, std::string& username) {
    VerifiedToken who;
    // The token is checked before the body is parsed, so a caller without a login gets 401
    // whatever the body holds.
    if (auto refused = SignedIn(request, who)) return refused;
    std::string why;
    // Only the status of the ready-made answer is used: its body carries "message", while this
    // envelope needs "reason".
    if (auto refused = ReadJsonObject(request, body, why)) return Refuse(request, refused->status, why);
    if (!StringField(body, "username", username, true, kMaxUsername, why)) return Refuse(request, 400, why);
    // SubjectOf returns an empty string for an unknown name, which must be answered as 404 before
    // the comparison; otherwise it would turn into a 403.
    const std::string owner = c_.store.SubjectOf(username);
    if (owner.empty()) return Refuse(request, 404, fmt::format("no player named \"{}\"", username));
    if (owner != who.subject) return Refuse(request, 403, "the token belongs to another player");
    return std::nullopt;
  }

  Response Login(const Request& request) {
    return Refuse(request, 403, "password sign-in is not offered here; sign in with a token (signin/authtoken)");
  }

  // The first call creates the player's record and later ones return it, so it can be repeated.
  // "score" at the top level is the same number as the player's "highScore".
  Response SignIn(const Request& request) {
    VerifiedToken who;
    if (auto refused = SignedIn(request, who)) return *refused;
    auto player = c_.store.SignIn(who.subject, who.name);
    if (!player) return Refuse(request, 500, "the player record could not be made");
    return Value({{"player", PlayerJson(*player)}, {"score", ClampToInt32(player->highScore)},
                  {"id", ClampToInt32(player->id)}});
  }

  // The player a signed-in caller names in {"username": ...} (anyone's record may be read).
  std::optional<Response> NamedPlayer(const Request& request, ScorePlayer& player) {
    // The token proves only that the caller is signed in; unlike OwnRecord, its subject is not
    // compared with the named player.
    VerifiedToken who;
    if (auto refused = SignedIn(request, who)) return refused;
    OJson body;
    std::string why;
    std::string username;
    if (auto refused = ReadJsonObject(request, body, why)) return Refuse(request, refused->status, why);
    if (!StringField(body, "username", username, true, kMaxUsername, why)) return Refuse(request, 400, why);
    auto found = c_.store.ScorePlayerNamed(username);
    if (!found) return Refuse(request, 404, fmt::format("no player named \"{}\"", username));
    player = std::move(*found);
    return std::nullopt;
  }

  Response PlayerData(const Request& request) {
    ScorePlayer player;
    if (auto refused = NamedPlayer(request, player)) return *refused;
    return Value(PlayerJson(player));
  }

  // The rank comes from a second store call with its own lock, so a score saved in between can
  // already count in the rank but not in the score shown.
  Response UserLeaderboard(const Request& request) {
    ScorePlayer player;
    if (auto refused = NamedPlayer(request, player)) return *refused;
    return Value({{"username", player.username},
                  {"score", player.highScore},
                  {"rank", ClampToInt32(c_.store.ScoreRank(player.username))}});
  }

  // updateuserscore, updatecoins and addcoins share the record {username, score}.
  template <class Apply>
  Response UpdateNumber(const Request& request, Apply apply) {
    // `apply` receives the username and the number sent, and returns the number now stored, or
    // nullopt if nothing was updated. The reply carries that stored number: sending a score of 300
    // to a player whose best is 500 answers 500.
    OJson body;
    std::string username;
    if (auto refused = OwnRecord(request, body, username)) return *refused;
    int32_t score = 0;
    std::string why;
    if (!Int32Field(body, "score", score, true, why)) return Refuse(request, 400, why);
    std::optional<int64_t> result = apply(username, score);
    // The name was found by OwnRecord a moment ago, so an empty result is treated as a server
    // error and not as 404.
    if (!result) return Refuse(request, 500, "the player record could not be updated");
    return Value(ClampToInt32(*result));
  }

  // "result" must be a JSON true or false; 1 or "true" gets 400. A loss still raises totalMatches,
  // so 2 wins in 5 becomes 2 in 6.
  Response UpdateMultiplayer(const Request& request) {
    OJson body;
    std::string username;
    if (auto refused = OwnRecord(request, body, username)) return *refused;
    bool won = false;
    std::string why;
    if (!BoolField(body, "result", won, true, why)) return Refuse(request, 400, why);
    auto player = c_.store.RecordMatch(username, won);
    if (!player) return Refuse(request, 500, "the match could not be recorded");
    return Value({{"winCount", ClampToInt32(player->wins)}, {"totalMatches", ClampToInt32(player->matches)}});
  }

  // Open to callers without a token, so each entry holds only the username and score. With no
  // players the value is an empty array.
  Response TopTen(const Request&) {
    OJson list = OJson::array();
    for (const ScorePlayer& p : c_.store.TopScores(kTopCount))
      list.push_back({{"username", p.username}, {"score", p.highScore}});
    return Value(std::move(list));
  }

  Response TopTenMultiplayer(const Request&) {
    OJson list = OJson::array();
    for (const ScorePlayer& p : c_.store.TopMultiplayer(kTopCount))
      list.push_back({{"username", p.username}, {"winCount", ClampToInt32(p.wins)},
                      {"totalMatches", ClampToInt32(p.matches)}});
    return Value(std::move(list));
  }

  // Comes from the configuration and not from the store, in the order configured there.
  Response DefaultValues(const Request&) {
    OJson list = OJson::array();
    for (const AvatarStats& s : c_.config.avatarStats)
      list.push_back({{"parent_code", s.parentCode}, {"strength", s.strength}, {"speed", s.speed},
                      {"health", s.health}, {"power", s.power}});
    return Value(std::move(list));
  }

  // Lets the route lambdas below choose the store method to pass to UpdateNumber.
  PlatformStore& store() { return c_.store; }

 private:
  ServerContext& c_;
};

}  // namespace

void AddScoreServerRoutes(httpd::Server& server, ServerContext& context) {
  // Each route's lambda holds a copy of this pointer, so the handlers live as long as the routes
  // do.
  auto api = std::make_shared<ScoreApi>(context);
  const std::string p = kScorePrefix;
  server.Route("POST", p + "login", [api](const Request& r) { return api->Login(r); });
  server.Route("GET", p + "signin/authtoken", [api](const Request& r) { return api->SignIn(r); });
  server.Route("POST", p + "playerdata/getplayerdata", [api](const Request& r) { return api->PlayerData(r); });
  server.Route("POST", p + "playerdata/getuserleaderboard", [api](const Request& r) { return api->UserLeaderboard(r); });
  server.Route("POST", p + "playerdata/updateuserscore", [api](const Request& r) {
    // Capturing by reference is enough here, because UpdateNumber calls the inner lambda before it
    // returns.
    return api->UpdateNumber(r, [&](const std::string& u, int32_t v) { return api->store().RaiseHighScore(u, v); });
  });
  server.Route("POST", p + "playerdata/updatecoins", [api](const Request& r) {
    // Replaces the balance, while addcoins below changes it by the number sent, which may be
    // negative.
    return api->UpdateNumber(r, [&](const std::string& u, int32_t v) { return api->store().SetCoins(u, v); });
  });
  server.Route("POST", p + "playerdata/addcoins", [api](const Request& r) {
    return api->UpdateNumber(r, [&](const std::string& u, int32_t v) { return api->store().AddCoins(u, v); });
  });
  server.Route("GET", p + "playerdata/gettopten", [api](const Request& r) { return api->TopTen(r); });
  server.Route("GET", p + "playerdata/gettoptenmultiplayerleaderboard",
               [api](const Request& r) { return api->TopTenMultiplayer(r); });
  server.Route("POST", p + "playerdata/updatemultiplayerdata", [api](const Request& r) { return api->UpdateMultiplayer(r); });
  server.Route("GET", p + "playerdata/defaultnimbrelvalues", [api](const Request& r) { return api->DefaultValues(r); });
  // Gives unknown calls under the prefix the same envelope and log entry as other refusals,
  // whatever their method.
  server.Route("*", p + "*", [api](const Request& r) { return api->Refuse(r, 404, "no such call"); });
}

}  // namespace sky::platformserver
