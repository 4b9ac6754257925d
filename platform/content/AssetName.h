// Rules for the names of assets inside bundles and of bundle files in catalogues. Names come from downloaded
// content, so they are checked before use; a name never becomes a file path outside the cache folder.
#pragma once

#include <string>
#include <string_view>

namespace sky {

constexpr size_t kMaxAssetNameBytes = 255;

// A relative name of '/'-separated parts: 1..255 bytes, no NUL or control characters, no backslash or ':',
// no leading '/', and no empty, "." or ".." part. On failure `why` (if given) says what was wrong.
bool IsSafeAssetName(std::string_view name, std::string* why = nullptr);

// A bundle file name in a catalogue: one safe part of letters, digits, '.', '_' and '-', not starting with '.'.
bool IsSafeBundleFileName(std::string_view name);

// Resolves a URI found inside asset `baseName` (a glTF buffer or image) to another asset's name in the same
// bundle: relative to the base's folder, percent-escapes decoded, "." and ".." folded. False for URIs with a
// scheme, absolute paths, or paths that climb above the bundle's root.
bool ResolveAssetUri(std::string_view baseName, std::string_view uri, std::string& resolved);

// The last part of a name without its extension: "models/avtr_base.glb" -> "avtr_base".
std::string_view AssetStem(std::string_view name);

}  // namespace sky
