// A text resource loaded by name as it is ("resources/<name>.txt" or ".json"): lists and records the game
// parses itself, such as the default avatar list.
#pragma once

#include <string>

#include "platform/core/Asset.h"

namespace sky {

class TextAsset : public Asset {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string t) { text_ = std::move(t); }
  // Lets Resources::Load<TextAsset> read .txt and .json files; the core module's registration calls it.
  static void RegisterLoader();

 private:
  std::string text_;
};

}  // namespace sky
