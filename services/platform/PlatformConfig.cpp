/*
 * Fills a PlatformConfig from a JSON file and looks up games in it. Load goes over the values
 * already in `out`, so a member absent from the file keeps its default. It stops at the first
 * problem with a message in `error`, and `out` may by then be partly changed, so a caller should
 * drop it on failure. The two lookups return pointers into the games list, valid only while that
 * list stays unchanged.
 */
#include "services/platform/PlatformConfig.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace sky::platformserver {

using Json = nlohmann::ordered_json;

namespace {

// A typed member of the configuration; a member of the wrong type is an error, not a silent default.
template <class T>
bool Member(const Json& j, const char* key, T& out, std::string& error, const std::string& where) {
  // A missing or null member counts as success and leaves `out` untouched, which is how defaults
  // survive. Callers that require a value must test for it themselves.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  try {
    out = it->get<T>();
    return true;
  } catch (const Json::exception&) {
    error = fmt::format("{}: \"{}\" has the wrong type", where, key);
    return false;
  }
}

// Makes a path from the file independent of the working directory: with a base of /etc/sky,
// "../data" becomes /etc/data. Empty stays empty because it means "not set" to later code; joined
// to the base it would turn into the base folder.
std::string Resolve(const std::filesystem::path& base, const std::string& path) {
  if (path.empty()) return path;
  const std::filesystem::path p(path);
  return p.is_absolute() ? path : (base / p).lexically_normal().string();
}

}  // namespace

bool PlatformConfig::Load(const std::string& path, PlatformConfig& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("{} cannot be read", path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const Json j = Json::parse(text.str(), nullptr, false);
  // Parsing runs without exceptions; text that is not JSON gives a discarded value, which fails
  // this test just as a list or a number does.
  if (!j.is_object()) {
    error = fmt::format("{} is not a JSON object", path);
    return false;
  }
  // Made absolute first, since a bare "platform.json" has an empty parent path.
  const std::filesystem::path base = std::filesystem::absolute(path).parent_path();
  // Read into an int so that the range test sees the real number; 70000 stored straight into 16
  // bits would wrap to 4464.
  int port = out.port;
  if (!Member(j, "port", port, error, path)) return false;
  if (port < 0 || port > 65535) {
    error = fmt::format("{}: \"port\" is out of range", path);
    return false;
  }
  out.port = static_cast<uint16_t>(port);
  if (!Member(j, "database", out.database, error, path) || !Member(j, "data_folder", out.dataFolder, error, path) ||
      !Member(j, "jwks_url", out.jwksUrl, error, path) || !Member(j, "jwks_file", out.jwksFile, error, path) ||
      !Member(j, "dev_keys", out.devKeysFolder, error, path) || !Member(j, "issuer", out.issuer, error, path) ||
      !Member(j, "audience", out.audience, error, path) ||
      !Member(j, "max_body_bytes", out.maxBodyBytes, error, path) ||
      !Member(j, "max_header_bytes", out.maxHeaderBytes, error, path) || !Member(j, "threads", out.threads, error, path))
    return false;
  // Resolved only after all members are read, and only for file system paths; the key set URL
  // stays as written.
  out.database = Resolve(base, out.database);
  out.dataFolder = Resolve(base, out.dataFolder);
  out.jwksFile = Resolve(base, out.jwksFile);
  out.devKeysFolder = Resolve(base, out.devKeysFolder);

  if (auto games = j.find("games"); games != j.end()) {
    if (!games->is_array()) {
      error = fmt::format("{}: \"games\" must be a list", path);
      return false;
    }
    // A list in the file replaces the games already in `out` instead of adding to them; with no
    // "games" member they stay.
    out.games.clear();
    for (const Json& g : *games) {
      GameRecord game;
      const std::string where = fmt::format("{}: a game", path);
      if (!g.is_object() || !Member(g, "id", game.id, error, where) || !Member(g, "key", game.key, error, where) ||
          !Member(g, "name", game.name, error, where) || !Member(g, "thumbnail", game.thumbnail, error, where) ||
          !Member(g, "xp_generated_type", game.xpGeneratedType, error, where) ||
          !Member(g, "default_leaderboard_type", game.defaultLeaderboardType, error, where)) {
        // Member has already set a message if a type was wrong; an entry that is no object leaves
        // none, so it is added here.
        if (error.empty()) error = where + " is not an object";
        return false;
      }
      // Copied as it is, whatever its JSON type, because game info passes it on unchanged.
      if (auto d = g.find("description"); d != g.end()) game.description = *d;
      // Member accepts missing fields, so this is where the two required ones are enforced.
      // Without the key a game could not be found by GameByKey.
      if (game.id.empty() || game.key.empty()) {
        error = fmt::format("{}: every game needs an \"id\" and a \"key\"", path);
        return false;
      }
      out.games.push_back(std::move(game));
    }
  }
  if (auto content = j.find("content"); content != j.end()) {
    if (!content->is_array()) {
      error = fmt::format("{}: \"content\" must be a list", path);
      return false;
    }
    for (const Json& c : *content) {
      ContentMount mount;
      // The emptiness tests catch a missing "prefix" or "folder", which Member lets through.
      if (!c.is_object() || !Member(c, "prefix", mount.prefix, error, path) ||
          !Member(c, "folder", mount.folder, error, path) || mount.prefix.empty() || mount.folder.empty()) {
        if (error.empty()) error = fmt::format("{}: a content entry needs a \"prefix\" and a \"folder\"", path);
        return false;
      }
      mount.folder = Resolve(base, mount.folder);
      out.content.push_back(std::move(mount));
    }
  }
  if (auto stats = j.find("avatar_stats"); stats != j.end() && stats->is_array()) {
    out.avatarStats.clear();
    for (const Json& s : *stats) {
      AvatarStats a;
      // Numbers missing from an entry stay 0.
      if (!s.is_object() || !Member(s, "parent_code", a.parentCode, error, path) ||
          !Member(s, "strength", a.strength, error, path) || !Member(s, "speed", a.speed, error, path) ||
          !Member(s, "health", a.health, error, path) || !Member(s, "power", a.power, error, path)) {
        if (error.empty()) error = fmt::format("{}: an avatar_stats entry is not an object", path);
        return false;
      }
      out.avatarStats.push_back(std::move(a));
    }
  }
  return true;
}

// An empty key never matches, so a request whose key is empty finds no game. The scan returns the
// first match.
const GameRecord* PlatformConfig::GameByKey(const std::string& key) const {
  if (key.empty()) return nullptr;
  for (const GameRecord& g : games) {
    if (g.key == key) return &g;
  }
  return nullptr;
}

const GameRecord* PlatformConfig::GameById(const std::string& id) const {
  for (const GameRecord& g : games) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

}  // namespace sky::platformserver
