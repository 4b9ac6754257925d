/*
 * Checks and converts request data for the route handlers and limits how much refusals can write
 * to the log. A handler usually calls ReadJsonObject first and then the field readers on the
 * object it filled. These report failure through their return value and put the reason in `why`,
 * leaving the reply and the logging to the handler. RefusalLog keeps its counters under its own
 * mutex, so handlers on several threads can share one.
 */
#include "services/platform/RouteHelpers.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky::platformserver {

namespace {
constexpr int kRefusalsPerSecond = 20;

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
}  // namespace

void RefusalLog::Refused(const httpd::Request& request, int status, const std::string& why) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // A new window opens with the first refusal at least a second after the last one began, and only
  // then is the old count reported. Of 25 refusals within a second, 20 are logged and 5 counted;
  // the next window starts with "5 more requests refused".
  if (now - windowStart_ >= std::chrono::seconds(1)) {
    if (suppressed_ > 0) Log::Warning(fmt::format("platform: {} more requests refused", suppressed_));
    windowStart_ = now;
    inWindow_ = 0;
    suppressed_ = 0;
  }
  if (++inWindow_ > kRefusalsPerSecond) {
    ++suppressed_;
    return;
  }
  // The path and the reason only: headers may hold tokens and keys.
  Log::Warning(fmt::format("platform: {} {} refused ({}): {}", request.method, request.path, status, why));
}

bool SameSecret(const std::string& a, const std::string& b) {
  // The length difference is recorded separately because the shorter text is padded with zeros
  // below: "ab" and "ab" plus a zero byte would otherwise compare equal. The loop has no early
  // exit, so the place of a mismatch does not show in the timing.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

std::optional<httpd::Response> ReadJsonObject(const httpd::Request& request, OJson& out, std::string& why) {
  const std::string type = Lower(request.Header("Content-Type"));
  // A prefix test, so "application/json; charset=utf-8" passes too.
  if (type.rfind("application/json", 0) != 0) {
    why = "the body must be application/json";
    return JsonReply(415, {{"status", 415}, {"message", why}});
  }
  // With exceptions switched off, bad JSON gives a discarded value, which is not an object either.
  out = OJson::parse(request.body, nullptr, false);
  if (!out.is_object()) {
    why = out.is_discarded() ? "the body is not JSON" : "the body is not a JSON object";
    return JsonReply(400, {{"status", 400}, {"message", why}});
  }
  return std::nullopt;
}

bool StringField(const OJson& j, const char* key, std::string& out, bool required, size_t maxLength,
                 std::string& why) {
  auto it = j.find(key);
  // JSON null counts as absent. An optional member that is absent leaves `out` untouched, so the
  // caller's default stands.
  if (it == j.end() || it->is_null()) {
    if (required) why = fmt::format("\"{}\" is missing", key);
    return !required;
  }
  if (!it->is_string()) {
    why = fmt::format("\"{}\" must be a string", key);
    return false;
  }
  out = it->get<std::string>();
  if (out.size() > maxLength) {
    why = fmt::format("\"{}\" is longer than {} bytes", key, maxLength);
    return false;
  }
  return true;
}

bool Int32Field(const OJson& j, const char* key, int32_t& out, bool required, std::string& why) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    if (required) why = fmt::format("\"{}\" is missing", key);
    return !required;
  }
  // The upper bound is tested by signedness: 18446744073709551615 read as int64_t becomes -1 and
  // would pass both signed limits. A number such as 5.0 is stored as floating point and is
  // refused.
  if (!it->is_number_integer() || it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
      (it->is_number_unsigned() ? it->get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())
                                : it->get<int64_t>() > std::numeric_limits<int32_t>::max())) {
    why = fmt::format("\"{}\" must be a 32-bit whole number", key);
    return false;
  }
  out = static_cast<int32_t>(it->get<int64_t>());
  return true;
}

bool BoolField(const OJson& j, const char* key, bool& out, bool required, std::string& why) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) {
    if (required) why = fmt::format("\"{}\" is missing", key);
    return !required;
  }
  if (!it->is_boolean()) {
    why = fmt::format("\"{}\" must be true or false", key);
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool BearerToken(const httpd::Request& request, std::string& token) {
  const std::string* header = httpd::FindHeader(request.headers, "Authorization");
  token.clear();
  // No header is a valid call without a login: true with an empty token.
  if (!header) return true;
  constexpr std::string_view kScheme = "Bearer ";
  if (header->size() <= kScheme.size() || Lower(header->substr(0, kScheme.size())) != "bearer ") return false;
  token = header->substr(kScheme.size());
  return !token.empty();
}

}  // namespace sky::platformserver
