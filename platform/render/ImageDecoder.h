// Turns PNG and JPEG bytes into RGBA pixels, top row first. Pictures come from content hosts (avatar thumbnails,
// profile pictures) and content folders: outside input, so the reference libraries (libpng, libjpeg-turbo)
// decode them, and a picture larger than any the game shows is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sky {

// The widest and tallest picture accepted.
inline constexpr uint32_t kMaxImageSide = 8192;

// False, with the reason in `error` and `rgba` unchanged, when the bytes are not a picture we can show or one
// side is longer than `maxSide` (checked from the header, before the pixels are decoded).
bool DecodeImage(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error, uint32_t maxSide = kMaxImageSide);

}  // namespace sky
