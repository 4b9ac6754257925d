// The app's settings for the realtime service, the "Realtime Settings" data asset: where the room server
// is. The SKYVANE_ROOM_SERVER_URL environment variable overrides it for a deployment.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Asset.h"
#include "platform/core/Fields.h"

namespace sky {

class RealtimeSettings : public DataAsset {
 public:
  static constexpr const char* kResourceName = "Realtime Settings";
  static constexpr const char* kDefaultServerUrl = "http://127.0.0.1:2567";

  std::string ServerUrl = kDefaultServerUrl;

  void Fields(FieldVisitor& v) override { v("ServerUrl", ServerUrl); }
  // The asset by its resource name; empty when missing or mistyped.
  static std::shared_ptr<RealtimeSettings> Load();
};

}  // namespace sky
