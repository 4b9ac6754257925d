// Small pieces the platform server's route handlers share: JSON answers, reading a request body as a JSON
// object with typed members, and the caller checks (game key, bearer token).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/httpd/HttpServer.h"
#include "services/platform/PlatformServer.h"

namespace sky::platformserver {

using OJson = nlohmann::ordered_json;

inline httpd::Response JsonReply(int status, const OJson& body) {
  return httpd::Response::Json(status, body.dump());
}

// Equal texts, compared in time that does not depend on where they first differ (keys and tokens).
bool SameSecret(const std::string& a, const std::string& b);

int32_t ClampToInt32(int64_t value);

// The body as a JSON object. Null `error` answer on success; otherwise the refusal to send (415 for another
// content type, 400 for text that is not a JSON object).
std::optional<httpd::Response> ReadJsonObject(const httpd::Request& request, OJson& out, std::string& why);

// Typed members of a request record: absent is allowed unless `required`; a wrong type is always refused.
bool StringField(const OJson& j, const char* key, std::string& out, bool required, size_t maxLength,
                 std::string& why);
bool Int32Field(const OJson& j, const char* key, int32_t& out, bool required, std::string& why);
bool BoolField(const OJson& j, const char* key, bool& out, bool required, std::string& why);

// "Bearer <token>" → the token; empty when the header is absent. False when the header is malformed.
bool BearerToken(const httpd::Request& request, std::string& token);

}  // namespace sky::platformserver
