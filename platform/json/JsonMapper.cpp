#include "platform/json/JsonMapper.h"

namespace sky {

bool JsonMapper::Parse(std::string_view text, Json& out, std::string& error) {
  // A byte-order mark is not JSON, but some servers send one; it carries no data.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  try {
    out = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  } catch (const Json::exception& e) {
    // Numbers beyond a double's range throw even with exceptions off.
    error = std::string("not valid JSON: ") + e.what();
    return false;
  }
  if (out.is_discarded()) {
    error = text.empty() ? "no JSON text (empty answer)" : "not valid JSON";
    return false;
  }
  return true;
}

std::string JsonMapper::Dump(const Json& j) {
  // Invalid UTF-8 in a text field is replaced rather than thrown over.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sky
