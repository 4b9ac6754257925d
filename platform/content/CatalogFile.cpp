/*
 * Reads a JSON catalogue into a list of entries and writes it back. Parse checks the document's
 * head first, then passes each item to ReadEntry and keeps those that pass and bring a new key.
 * Trouble in the head refuses the whole catalogue, while a bad entry is logged and left out.
 * Upsert and Write do not check entries themselves, so whoever fills the data by hand must keep to
 * the rules ReadEntry applies.
 */
#include "platform/content/CatalogFile.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "platform/content/AssetName.h"
#include "platform/core/Log.h"

namespace sky {

using nlohmann::json;

// The result points into `entries`; do not hold it across a change to the list.
const CatalogEntry* CatalogData::Find(std::string_view key) const {
  for (const CatalogEntry& e : entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

// A replaced entry keeps its place, so Write puts the entries out in a steady order.
void CatalogData::Upsert(CatalogEntry entry) {
  for (CatalogEntry& e : entries) {
    if (e.key == entry.key) {
      e = std::move(entry);
      return;
    }
  }
  entries.push_back(std::move(entry));
}

namespace CatalogFile {

// Only emptiness, length and control characters matter: spaces, slashes and UTF-8 bytes are
// accepted.
bool IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyBytes) return false;
  for (char c : key) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

namespace {

// Fills the entry as it goes, so after a false return it may be half filled and has to be thrown
// away, as Parse does. Every false return sets `why`.
bool ReadEntry(const json& item, CatalogEntry& entry, std::string& why) {
  if (!item.is_object()) {
    why = "not an object";
    return false;
  }
  // A missing optional field passes and leaves `out` as it was, but one that is present with the
  // wrong type fails even when optional.
  auto text = [&](const char* name, std::string& out, bool required) {
    auto it = item.find(name);
    if (it == item.end()) {
      if (required) why = fmt::format("missing \"{}\"", name);
      return !required;
    }
    if (!it->is_string()) {
      why = fmt::format("\"{}\" is not a string", name);
      return false;
    }
    out = it->get<std::string>();
    return true;
  };
  if (!text("key", entry.key, true) || !text("bundle", entry.bundle, true)) return false;
  if (!IsValidKey(entry.key)) {
    why = "\"key\" is empty, too long or has control characters";
    return false;
  }
  if (!IsSafeBundleFileName(entry.bundle)) {
    why = "\"bundle\" is not a plain file name";
    return false;
  }
  auto size = item.find("size");
  if (size == item.end()) {
    why = "missing \"size\"";
    return false;
  }
  // The type is tested before get reads the number: -1 and 1.5 are refused here, while 0 passes.
  if (!size->is_number_unsigned() || size->get<uint64_t>() > kMaxBundleBytes) {
    why = "\"size\" is not a byte count";
    return false;
  }
  entry.size = size->get<uint64_t>();
  std::string hex;
  if (!text("sha256", hex, true)) return false;
  if (!ParseSha256Hex(hex, entry.sha256)) {
    why = "\"sha256\" is not 64 hex digits";
    return false;
  }
  if (!text("scene", entry.scene, false)) return false;
  if (!entry.scene.empty() && !IsSafeAssetName(entry.scene)) {
    why = "\"scene\" is not a safe asset name";
    return false;
  }
  auto deps = item.find("dependencies");
  if (deps != item.end()) {
    if (!deps->is_array()) {
      why = "\"dependencies\" is not a list";
      return false;
    }
    for (const json& d : *deps) {
      if (!d.is_string() || !IsValidKey(d.get<std::string>())) {
        why = "a dependency is not a key";
        return false;
      }
      // Only a direct self-reference is caught: two entries that depend on each other pass, and so
      // does a key that no entry has.
      if (d.get<std::string>() == entry.key) {
        why = "it depends on itself";
        return false;
      }
      entry.dependencies.push_back(d.get<std::string>());
    }
  }
  return true;
}

}  // namespace

// True means the head was sound, not that every entry was kept. The list is cleared first, so a
// refused catalogue leaves it empty.
bool Parse(std::string_view text, std::string_view source, CatalogData& out, std::string* error) {
  out.entries.clear();
  auto refuse = [&](std::string why) {
    Log::Error(fmt::format("Content: catalogue {} refused: {}", source, why));
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  // The last argument turns exceptions off; malformed text then comes back as a discarded value.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) return refuse("not valid JSON");
  if (!document.is_object()) return refuse("not a JSON object");
  auto format = document.find("format");
  // The type test must come before get, which throws when the value is not a string.
  if (format == document.end() || !format->is_string() || format->get<std::string>() != kFormat) {
    return refuse("not a content catalogue (\"format\")");
  }
  auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer()) return refuse("missing \"version\"");
  if (version->get<int64_t>() != kVersion) return refuse(fmt::format("unsupported version {}", version->dump()));
  auto entries = document.find("entries");
  if (entries == document.end() || !entries->is_array()) return refuse("missing \"entries\" list");

  size_t index = 0;
  for (const json& item : *entries) {
    CatalogEntry entry;
    std::string why;
    // Only kept entries hold a key: the first good one wins, and a key whose earlier entry was
    // left out is still free.
    if (!ReadEntry(item, entry, why)) {
      Log::Error(fmt::format("Content: catalogue {} entry {} left out: {}", source, index, why));
    } else if (out.Find(entry.key) != nullptr) {
      Log::Error(fmt::format("Content: catalogue {} entry {} left out: key \"{}\" is already used", source, index,
                             entry.key));
    } else {
      out.entries.push_back(std::move(entry));
    }
    // Counts left-out entries too, so the number in the log is the zero-based position in the
    // catalogue's own list.
    ++index;
  }
  return true;
}

std::string Write(const CatalogData& data) {
  json entries = json::array();
  for (const CatalogEntry& e : data.entries) {
    json item = {{"key", e.key}, {"bundle", e.bundle}, {"size", e.size}, {"sha256", ToHex(e.sha256)},
                 {"dependencies", e.dependencies}};
    // Parse reads a missing scene as empty, so leaving it out loses nothing.
    if (!e.scene.empty()) item["scene"] = e.scene;
    entries.push_back(std::move(item));
  }
  json document = {{"format", kFormat}, {"version", kVersion}, {"entries", std::move(entries)}};
  // Keys may hold bytes that are not valid UTF-8; the replace handler writes a substitute
  // character for them where dump would otherwise throw.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace CatalogFile

}  // namespace sky
