#pragma once

#include <optional>
#include <string>

#include "platform/core/Fields.h"

namespace skyvane {

// The stored avatar choice: also the body of the avatar set call, where `data` is Base64 of the selected
// avatar's record written as JSON.
struct AvatarPayload {
  static constexpr bool kJsonOmitNulls = true;
  std::string data;
  std::string action;
  std::string type;

  void Fields(sky::FieldVisitor& v) {
    v("data", data);
    v("action", action);
    v("type", type);
  }
};

// The answer of the avatar get call; no payload when nothing is stored.
struct AvatarInfo {
  static constexpr bool kJsonOmitNulls = true;
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<AvatarPayload> payload;

  void Fields(sky::FieldVisitor& v) {
    v("status", status);
    v("message", message);
    v("payload", payload);
  }
};

}  // namespace skyvane
