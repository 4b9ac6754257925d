// The avatar and marketplace inventory records (member names are the JSON keys). Strings a server may leave
// out are read as empty; the members marked "any JSON value" are kept as they came.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/ContentBundle.h"
#include "platform/core/Fields.h"

namespace skyvane {

struct ObjectProperties {
  float x = 0;
  float y = 0;
  float z = 0;
  void Fields(sky::FieldVisitor& v) {
    v("x", x);
    v("y", y);
    v("z", z);
  }
};

struct ObjectTransform {
  ObjectProperties position;
  ObjectProperties rotation;
  ObjectProperties scale;
  void Fields(sky::FieldVisitor& v) {
    v("position", position);
    v("rotation", rotation);
    v("scale", scale);
  }
};

// One avatar as the game uses it. Avatars are matched by equal `name`.
struct KestrixInventoryResponse {
  int32_t category_id = 0;
  std::string variation_id;
  std::string name;
  std::string brand_name;
  std::string webgl_url;
  std::string description;
  std::string asset_name;
  std::string large_image_url;
  std::string thumbnail_url;
  std::string thumbnail_video_url;
  std::string variation_name;
  int32_t itemId = 0;
  std::string parent_code;
  std::string code;
  bool is_mute = false;
  ObjectTransform transform;

  // The item number is also the record's property `id`, which the object mapper writes (and reads) too.
  int32_t id() const { return itemId; }
  void set_id(int32_t value) { itemId = value; }

  void Fields(sky::FieldVisitor& v) {
    v("category_id", category_id);
    v("variation_id", variation_id);
    v("name", name);
    v("brand_name", brand_name);
    v("webgl_url", webgl_url);
    v("description", description);
    v("asset_name", asset_name);
    v("large_image_url", large_image_url);
    v("thumbnail_url", thumbnail_url);
    v("thumbnail_video_url", thumbnail_video_url);
    v("variation_name", variation_name);
    v("itemId", itemId);
    v("parent_code", parent_code);
    v("code", code);
    v("is_mute", is_mute);
    v("transform", transform);
    if (v.IsObjectMapper()) v("id", itemId);
  }
};

struct Asset {
  std::string content;
  int32_t id = 0;
  std::string name;
  std::string code;
  void Fields(sky::FieldVisitor& v) {
    v("content", content);
    v("id", id);
    v("name", name);
    v("code", code);
  }
};

struct Brand {
  std::string name;
  std::string code;
  int32_t id = 0;
  std::string content;
  void Fields(sky::FieldVisitor& v) {
    v("name", name);
    v("code", code);
    v("id", id);
    v("content", content);
  }
};

struct TransferredAt {
  int32_t _seconds = 0;
  int32_t _nanoseconds = 0;
  void Fields(sky::FieldVisitor& v) {
    v("_seconds", _seconds);
    v("_nanoseconds", _nanoseconds);
  }
};

// An avatar kind's stats.
struct Value {
  std::string parent_code;
  int32_t strength = 0;
  int32_t speed = 0;
  int32_t health = 0;
  int32_t power = 0;
  void Fields(sky::FieldVisitor& v) {
    v("parent_code", parent_code);
    v("strength", strength);
    v("speed", speed);
    v("health", health);
    v("power", power);
  }
};

// One item of the player's marketplace inventory.
struct NFTItem {
  std::string nft_type_name;
  std::string which_bc;
  std::string large_image_url;
  std::string parent_code;
  sky::Json thumbnail_video_url;
  std::string variation_name;
  int32_t nft_type_id = 0;
  std::string thumbnail_url;
  std::string name;
  std::string code;
  Asset asset;
  Brand brand;
  std::string amount;
  int32_t id = 0;
  std::string webgl_url;
  std::string nft_status;
  int32_t variation_id = 0;
  int32_t owner_id = 0;
  TransferredAt transferred_at;
  sky::Json tencent_games;
  sky::Json kestrixs_Nimbrel001;
  // Filled at run time, not from JSON: the downloaded bundle and the kind's stats.
  std::shared_ptr<sky::ContentBundle> itemBundle;
  Value characteristics;

  void Fields(sky::FieldVisitor& v) {
    v("nft_type_name", nft_type_name);
    v("which_bc", which_bc);
    v("large_image_url", large_image_url);
    v("parent_code", parent_code);
    v("thumbnail_video_url", thumbnail_video_url);
    v("variation_name", variation_name);
    v("nft_type_id", nft_type_id);
    v("thumbnail_url", thumbnail_url);
    v("name", name);
    v("code", code);
    v("asset", asset);
    v("brand", brand);
    v("amount", amount);
    v("id", id);
    v("webgl_url", webgl_url);
    v("nft_status", nft_status);
    v("variation_id", variation_id);
    v("owner_id", owner_id);
    v("transferred_at", transferred_at);
    v("tencent_games", tencent_games);
    v("kestrixs_Nimbrel001", kestrixs_Nimbrel001);
  }
};

struct Result {
  std::vector<NFTItem> data;
  sky::Json prev;
  sky::Json next;
  void Fields(sky::FieldVisitor& v) {
    v("data", data);
    v("prev", prev);
    v("next", next);
  }
};

// The reply of the marketplace inventory request.
struct InventoryResponse {
  std::string message;
  int32_t status = 0;
  Result result;
  void Fields(sky::FieldVisitor& v) {
    v("message", message);
    v("status", status);
    v("result", result);
  }
};

// The reply of the default avatar values request.
struct NFTValuesResponse {
  int32_t status = 0;
  std::vector<Value> value;
  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("value", value);
  }
};

}  // namespace skyvane
