// Base64 text of bytes (RFC 4648): the standard alphabet with padding, and the URL-safe alphabet without it
// (tokens, PKCE). Decoding refuses anything that is not exactly such text, so a caller can tell bad input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sky {

std::string Base64Encode(std::string_view bytes);
// Standard alphabet; the length must be a multiple of four with at most two '=' at the end.
std::optional<std::string> Base64Decode(std::string_view text);

std::string Base64UrlEncode(std::string_view bytes);
// URL-safe alphabet, no padding (a JWT's segments).
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace sky
