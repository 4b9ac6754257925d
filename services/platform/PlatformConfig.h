// What the platform server serves and how it checks its callers. Read from a JSON file (platform.json next
// to this file is the local default), then adjusted by the command line. The game key and the token
// settings are deployment settings: the file holds local development values only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sky::platformserver {

// One game known to the platform: its key (sent in the "key" header) and the record game info answers with.
struct GameRecord {
  std::string id;
  std::string key;
  std::string name;
  std::string thumbnail;
  nlohmann::ordered_json description;
  std::string xpGeneratedType;
  std::string defaultLeaderboardType;
};

// A folder served over HTTP under a URL prefix ("/content/").
struct ContentMount {
  std::string prefix;
  std::string folder;
};

// The score server's default avatar stats ("playerdata/defaultnimbrelvalues").
struct AvatarStats {
  std::string parentCode;
  int32_t strength = 0;
  int32_t speed = 0;
  int32_t health = 0;
  int32_t power = 0;
};

struct PlatformConfig {
  uint16_t port = 8720;
  std::string database;  // empty: platform.sqlite in the data folder
  std::string dataFolder;
  std::vector<GameRecord> games;
  std::vector<ContentMount> content;
  std::vector<AvatarStats> avatarStats;

  // Token checks: a JWKS file, a JWKS address, or (for local play and tests) a folder for the server's own
  // development key pair. Exactly one is used, in this order of preference: URL, file, development keys.
  std::string jwksUrl;
  std::string jwksFile;
  std::string devKeysFolder;
  std::string issuer;
  std::string audience;

  size_t maxBodyBytes = 64 * 1024;
  size_t maxHeaderBytes = 16 * 1024;
  int threads = 4;

  // Reads `path` over the defaults. Relative folders in the file are taken from the file's own folder.
  static bool Load(const std::string& path, PlatformConfig& out, std::string& error);
  const GameRecord* GameByKey(const std::string& key) const;
  const GameRecord* GameById(const std::string& id) const;
};

}  // namespace sky::platformserver
