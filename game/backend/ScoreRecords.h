// The score server's request and answer records (member names are the JSON keys).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane::SharedLibrary {

// The player's record at the score server.
struct Player {
  // Record fields keep these defaults until something is written through Fields: numbers start at
  // zero and text starts empty.
  std::string username;
  std::string firstName;
  std::string lastName;
  int32_t coins = 0;
  int32_t highScore = 0;
  int32_t id = 0;

  // The quoted names are the keys and each is paired with its member by hand, so renaming a member
  // leaves the key alone while changing a string changes the record's format.
  void Fields(sky::FieldVisitor& v) {
    v("username", username);
    v("firstName", firstName);
    v("lastName", lastName);
    v("coins", coins);
    v("highScore", highScore);
    v("id", id);
  }
};

// The score is 64 bits wide here, while Player::highScore and ScoreUpdate::score hold 32, so
// copying a leaderboard score into either can lose its upper half.
struct Leaderboard {
  std::string username;
  int64_t score = 0;

  void Fields(sky::FieldVisitor& v) {
    v("username", username);
    v("score", score);
  }
};

struct MultiplayerLeaderboard {
  std::string username;
  int32_t winCount = 0;
  int32_t totalMatches = 0;

  void Fields(sky::FieldVisitor& v) {
    v("username", username);
    v("winCount", winCount);
    v("totalMatches", totalMatches);
  }
};

}  // namespace skyvane::SharedLibrary

namespace skyvane::SharedLibrary::Request {

// MethodText in ServerRequest.cpp turns these into the verb; a new value needs its own case there,
// or it goes out as GET.
enum class RequestType : int32_t { GET = 0, POST = 1, PUT = 2 };

struct PlayerDataRequest {
  std::string username;
  void Fields(sky::FieldVisitor& v) { v("username", username); }
};

// Carries scores and coin amounts alike: AddUserCoins with 50 puts 50 under "score", and only the
// path tells the two apart. Callers fill it by position, so the member order matters.
struct ScoreUpdate {
  std::string username;
  int32_t score = 0;
  void Fields(sky::FieldVisitor& v) {
    v("username", username);
    v("score", score);
  }
};

// Describes a single race, not a running total. UpdateMultiplayerLBData fills it by position, name
// first.
struct MPLeaderboardDataUpdate {
  std::string username;
  bool result = false;  // the race was won
  void Fields(sky::FieldVisitor& v) {
    v("username", username);
    v("result", result);
  }
};

struct UserInventoryRequest {
  int32_t limit = 0;
  int32_t page = 0;
  std::string sort_type;
  std::string sorting;
  std::string nft_status;
  std::string type;
  std::string brand_code;
  void Fields(sky::FieldVisitor& v) {
    v("limit", limit);
    v("page", page);
    v("sort_type", sort_type);
    v("sorting", sorting);
    v("nft_status", nft_status);
    v("type", type);
    v("brand_code", brand_code);
  }
};

// Defined by the server's protocol; no operation sends them.
struct TokenAuthRequest {
  std::string Token;
  void Fields(sky::FieldVisitor& v) { v("Token", Token); }
};

// Login does not use this record: it builds its own document, which also carries "game_id".
struct AuthenticationRequest {
  std::string username;
  std::string password;
  void Fields(sky::FieldVisitor& v) {
    v("username", username);
    v("password", password);
  }
};

}  // namespace skyvane::SharedLibrary::Request

namespace skyvane::SharedLibrary::Response {

// T must be default-constructible and of a kind the visitor accepts; the braces on value make a
// plain number start at zero.
template <class T>
struct GeneralResponse {
  int32_t status = 0;
  T value{};
  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("value", value);
  }
};

// Defined by the server's protocol; no operation reads it.
struct TokenAuthResponseToUser {
  int32_t status = 0;
  Player player;
  int32_t score = 0;
  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("player", player);
    v("score", score);
  }
};

}  // namespace skyvane::SharedLibrary::Response
