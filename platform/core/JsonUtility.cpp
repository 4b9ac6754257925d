/*
 * Parses text to a JSON object, logging and refusing anything else.
 */
#include "platform/core/JsonUtility.h"

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

bool JsonUtility::Parse(std::string_view text, Json& out, const std::string& what) {
  // The last argument turns off parse exceptions; malformed text comes back as a discarded value.
  out = Json::parse(text.begin(), text.end(), nullptr, false);
  if (out.is_discarded()) {
    Log::Error(fmt::format("{}: not valid JSON", what));
    return false;
  }
  if (!out.is_object()) {
    Log::Error(fmt::format("{}: expected a JSON object, got {}", what, JsonTypeName(out)));
    return false;
  }
  return true;
}

}  // namespace sky
