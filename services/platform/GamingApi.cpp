// The gaming platform's API as the game calls it. Calls that carry the "key" header are refused with 403
// unless it names a configured game; a bearer token, where one is sent, must verify (401 otherwise); the
// player calls and the avatar calls need one. Answers use the records the game reads.
#include <fmt/format.h>

#include "platform/core/Base64.h"
#include "services/platform/PlatformServer.h"
#include "services/platform/RouteHelpers.h"
#include "services/httpd/StaticFiles.h"

namespace sky::platformserver {

namespace {

using httpd::Request;
using httpd::Response;

constexpr size_t kMaxTextField = 256;
constexpr size_t kMaxEventType = 128;
// Used twice in Event: for single members of "attr_data" and for the whole object once serialised.
constexpr size_t kMaxAttrBytes = 4 * 1024;
constexpr size_t kMaxAvatarData = 32 * 1024;
constexpr int kRankingLimit = 100;

// What Identify learned about one request. `game` points into the configuration's list of games,
// so that list must not change while requests run; it stays null for the avatar calls, which ask
// for no key.
struct Caller {
  const GameRecord* game = nullptr;
  std::string subject;  // empty: no token was sent
  std::string name;
};

// Holds the handlers behind the API routes. Those that need a caller begin with Identify and
// return its refusal at once; those with a body then go through ReadBody, check the fields, and
// touch their own records in the store last. Per-request data lives in locals, and the only member
// is a reference to the shared context, which must outlive this object.
class Api {
 public:
  explicit Api(ServerContext& context) : c_(context) {}

  // Logs the refusal and builds the matching reply, with the HTTP status repeated in the body.
  Response Refuse(const Request& request, int status, const std::string& why) {
    c_.refusals.Refused(request, status, why);
    return JsonReply(status, {{"status", status}, {"message", why}});
  }

  // The "key" header names the game; the bearer token (when `tokenRule` allows or needs one) the player.
  enum class TokenRule { Optional, Required };
  // Returns nothing when the request may go on, or the reply to send. The key is checked before
  // the token, so a call with both wrong gets 403, not 401. On success `caller` is filled as far
  // as the request allows.
  std::optional<Response> Identify(const Request& request, bool needKey, TokenRule rule, Caller& caller) {
    if (needKey) {
      caller.game = c_.config.GameByKey(request.Header("key"));
      if (!caller.game) return Refuse(request, 403, "unknown game key");
    }
    std::string token;
    // A malformed header and a missing token are told apart: false is refused even where a token
    // is optional, while true with an empty token means that none was sent.
    if (!BearerToken(request, token)) return Refuse(request, 401, "the Authorization header is not a bearer token");
    if (token.empty()) {
      if (rule == TokenRule::Required) return Refuse(request, 401, "this call needs a login");
      return std::nullopt;
    }
    VerifiedToken verified;
    std::string why;
    // A token that fails is refused under the Optional rule as well, rather than handled as an
    // anonymous call. With no verifier set up, no token can be accepted.
    if (!c_.verifier || !c_.verifier->Verify(token, verified, why)) return Refuse(request, 401, why);
    caller.subject = verified.subject;
    caller.name = verified.name;
    // Runs for every call with a verified token, so the player reaches the store whichever call
    // comes first.
    c_.store.RecordPlayer(caller.subject, caller.name);
    return std::nullopt;
  }

  // The body as a JSON object, or the logged refusal.
  std::optional<Response> ReadBody(const Request& request, OJson& body, std::string& why) {
    auto refused = ReadJsonObject(request, body, why);
    // ReadJsonObject has already built the reply, so it is only logged here; going through Refuse
    // would build a second one.
    if (refused) c_.refusals.Refused(request, refused->status, why);
    return refused;
  }

  // Without a token the start is stored under an empty subject. The game pointer is set at this
  // point because Identify was asked for the key.
  Response Init(const Request& request) {
    Caller caller;
    if (auto refused = Identify(request, true, TokenRule::Optional, caller)) return *refused;
    if (!c_.store.RecordStart(caller.game->id, caller.subject, request.Header("device_id"), request.Header("platform"),
                              request.Header("version")))
      return Refuse(request, 500, "the start could not be stored");
    return JsonReply(200, {{"status", 200}, {"message", "game started"}});
  }

  Response GameInfo(const Request& request) {
    Caller caller;
    if (auto refused = Identify(request, true, TokenRule::Optional, caller)) return *refused;
    const GameRecord& g = *caller.game;
    return JsonReply(200, {{"status", 200},
                           {"message", "game info"},
                           {"payload",
                            {{"id", g.id},
                             {"name", g.name},
                             {"thumbnail", g.thumbnail},
                             {"description", g.description},
                             {"xp_generated_type", g.xpGeneratedType},
                             {"default_leaderboard_type", g.defaultLeaderboardType}}}});
  }

  // Single scores arrive as 32-bit values, but a sum can pass that range: two scores of
  // 2,000,000,000 add up to 4,000,000,000, above the limit of 2,147,483,647. The average goes out
  // as a fraction or as a whole number: 7.5 stays 7.5 with `floatAverage` and is cut to 7 without
  // it.
  static OJson Stats(const ScoreStats& s, bool floatAverage) {
    OJson j = {{"highest", ClampToInt32(s.highest)}, {"lowest", ClampToInt32(s.lowest)}};
    if (floatAverage) j["avg"] = s.average;
    else j["avg"] = ClampToInt32(static_cast<int64_t>(s.average));
    j["total"] = ClampToInt32(s.total);
    return j;
  }

  // Both blocks come from the same query and differ in the type asked for. The XP average is sent
  // whole and the leaderboard average as a fraction, so the two flags must not be swapped.
  Response PlayerGameInfo(const Request& request) {
    Caller caller;
    if (auto refused = Identify(request, true, TokenRule::Required, caller)) return *refused;
    const GameRecord& g = *caller.game;
    const ScoreStats xp = c_.store.PlayerStats(g.id, caller.subject, g.xpGeneratedType);
    const ScoreStats board = c_.store.PlayerStats(g.id, caller.subject, g.defaultLeaderboardType);
    return JsonReply(200, {{"status", 200},
                           {"message", "player game info"},
                           {"payload", {{"xp_points", Stats(xp, false)}, {"default_leaderboard", Stats(board, true)}}}});
  }

  // Stores one score event. A login is optional, and an anonymous event keeps an empty subject.
  // All checks come before RecordEvent, so a refused request stores no event.
  Response Event(const Request& request) {
    Caller caller;
    if (auto refused = Identify(request, true, TokenRule::Optional, caller)) return *refused;
    OJson body;
    std::string why;
    if (auto refused = ReadBody(request, body, why)) return *refused;
    EventRecord e;
    e.gameId = caller.game->id;
    e.subject = caller.subject;
    // Header texts are cut to 256 bytes instead of refused, so an overlong device name does not
    // cost the player the event.
    e.deviceId = request.Header("device_id").substr(0, kMaxTextField);
    e.platform = request.Header("platform").substr(0, kMaxTextField);
    e.version = request.Header("version").substr(0, kMaxTextField);
    // The checks stop at the first failure, so `why` describes the first bad field.
    if (!StringField(body, "event_type", e.eventType, true, kMaxEventType, why) ||
        !Int32Field(body, "score", e.score, true, why))
      return Refuse(request, 400, why);
    if (e.eventType.empty()) return Refuse(request, 400, "\"event_type\" is empty");
    // A missing "attr_data" and an explicit null are treated alike: the event is stored without
    // attributes.
    if (auto attr = body.find("attr_data"); attr != body.end() && !attr->is_null()) {
      if (!attr->is_object()) return Refuse(request, 400, "\"attr_data\" must be an object");
      // These calls only check the four members; the values read are dropped because the whole
      // object is stored below, other members included.
      for (const char* key : {"name", "value", "test", "rest"}) {
        std::string ignored;
        if (!StringField(*attr, key, ignored, false, kMaxAttrBytes, why)) return Refuse(request, 400, "attr_data: " + why);
      }
      e.attrData = attr->dump();
      // Measures the serialised object, so spacing in the request does not count. Two members of
      // 3,000 bytes each pass one by one but together exceed 4,096 and get a 413.
      if (e.attrData.size() > kMaxAttrBytes) return Refuse(request, 413, "\"attr_data\" is too large");
    }
    if (!c_.store.RecordEvent(e)) return Refuse(request, 500, "the event could not be stored");
    return JsonReply(200, {{"status", 200}, {"message", "event logged"}});
  }

  // Asks for neither key nor token: the game comes from the path. The route pattern guarantees
  // that the path starts with `prefix`, which the substr below relies on;
  // "/api/game/ranking/my%20game" gives the id "my game".
  Response Ranking(const Request& request) {
    const std::string prefix = std::string(kApiPrefix) + "/game/ranking/";
    std::string gameId;
    if (!httpd::PercentDecode(std::string_view(request.path).substr(prefix.size()), gameId) || gameId.empty())
      return Refuse(request, 400, "the game id is not a valid path segment");
    const GameRecord* game = c_.config.GameById(gameId);
    if (!game) return Refuse(request, 404, "unknown game");
    OJson rows = OJson::array();
    for (const RankRow& row : c_.store.Ranking(game->id, game->defaultLeaderboardType, kRankingLimit)) {
      // These keys are the wire format the game reads, so each must stay exactly as spelled,
      // "highes_score" included.
      rows.push_back({{"highes_score", ClampToInt32(row.highest)},
                      {"player_name", row.name},
                      {"player_id", row.subject},
                      {"total_score", ClampToInt32(row.total)},
                      {"rank", row.rank}});
    }
    return JsonReply(200, {{"status", 200},
                           {"message", "ranking"},
                           {"payload",
                            {{"id", game->id}, {"name", game->name}, {"type", game->defaultLeaderboardType},
                             {"data", std::move(rows)}}}});
  }

  // Avatars are stored by player alone, so no game key is asked for. The avatar replies carry
  // "status" as the text "success", where the game calls send a number.
  Response AvatarGet(const Request& request) {
    Caller caller;
    if (auto refused = Identify(request, false, TokenRule::Required, caller)) return *refused;
    auto avatar = c_.store.Avatar(caller.subject);
    // Having no avatar is not an error: the reply is a 200 without "payload", and that absence is
    // the client's signal.
    if (!avatar) return JsonReply(200, {{"status", "success"}, {"message", "no avatar stored"}});
    return JsonReply(200, {{"status", "success"},
                           {"message", "avatar"},
                           {"payload", {{"data", avatar->data}, {"action", avatar->action}, {"type", avatar->type}}}});
  }

  Response AvatarSet(const Request& request) {
    Caller caller;
    if (auto refused = Identify(request, false, TokenRule::Required, caller)) return *refused;
    OJson body;
    std::string why;
    if (auto refused = ReadBody(request, body, why)) return *refused;
    AvatarRow row;
    if (!StringField(body, "data", row.data, true, kMaxAvatarData, why) ||
        !StringField(body, "action", row.action, true, kMaxTextField, why) ||
        !StringField(body, "type", row.type, true, kMaxTextField, why))
      return Refuse(request, 400, why);
    // Decoded only to check the content; the row keeps the Base64 text as it was sent.
    auto decoded = Base64Decode(row.data);
    if (!decoded) return Refuse(request, 400, "\"data\" is not Base64");
    // Parsing runs without exceptions, and a failed parse yields a value that is no object, so one
    // test covers broken JSON and JSON of another kind. "e30=" decodes to {} and passes, while
    // "W10=" decodes to [] and is refused.
    if (!nlohmann::json::parse(*decoded, nullptr, false).is_object())
      return Refuse(request, 400, "\"data\" does not hold a JSON record");
    if (!c_.store.SetAvatar(caller.subject, row)) return Refuse(request, 500, "the avatar could not be stored");
    return JsonReply(200, {{"status", "success"}, {"message", "avatar stored"}});
  }

 private:
  ServerContext& c_;
};

}  // namespace

// Each handler that captures `api` shares ownership of it, so the object lives as long as those
// routes do. The context is only referenced and has to outlive the server.
void AddGamingApiRoutes(httpd::Server& server, ServerContext& context) {
  auto api = std::make_shared<Api>(context);
  const std::string p = kApiPrefix;
  server.Route("GET", p + "/health", [](const Request&) { return JsonReply(200, {{"status", "ok"}}); });
  server.Route("POST", p + "/game/init", [api](const Request& r) { return api->Init(r); });
  server.Route("GET", p + "/game/info", [api](const Request& r) { return api->GameInfo(r); });
  server.Route("GET", p + "/game/player", [api](const Request& r) { return api->PlayerGameInfo(r); });
  server.Route("POST", p + "/game/event", [api](const Request& r) { return api->Event(r); });
  server.Route("GET", p + "/game/ranking/*", [api](const Request& r) { return api->Ranking(r); });
  server.Route("GET", p + "/avatar/get", [api](const Request& r) { return api->AvatarGet(r); });
  server.Route("POST", p + "/avatar/set", [api](const Request& r) { return api->AvatarSet(r); });
  // Covers what is left under the prefix, so an unknown call gets a logged refusal in the same
  // JSON shape as the others.
  server.Route("*", p + "/*", [api](const Request& r) {
    return api->Refuse(r, 404, "no such call");
  });
}

}  // namespace sky::platformserver
