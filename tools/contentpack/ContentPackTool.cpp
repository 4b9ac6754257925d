// contentpack: packs folders into content bundles and keeps the content catalogue's sizes and SHA-256 in
// step with them. The content builder calls it; it can also be run by hand:
//
//   contentpack pack <folder> <bundle> [--catalog <catalog.json> --key <key> [--scene <asset>] [--dep <key>]...]
//   contentpack add <catalog.json> <key> <bundle> [--scene <asset>] [--dep <key>]...
//   contentpack list <bundle>
//   contentpack verify <catalog.json>
//
// Bundles listed in a catalogue live in the catalogue's folder; the catalogue names them by file name only.
// Exit status: 0 done, 1 failed (the reason is printed), 2 bad usage.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/content/AssetName.h"
#include "platform/content/BundleWriter.h"
#include "platform/content/CatalogFile.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/Log.h"

namespace fs = std::filesystem;
using namespace sky;

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
  std::fputs(
      "usage:\n"
      "  contentpack pack <folder> <bundle> [--catalog <catalog.json> --key <key> [--scene <asset>] [--dep <key>]...]\n"
      "  contentpack add <catalog.json> <key> <bundle> [--scene <asset>] [--dep <key>]...\n"
      "  contentpack list <bundle>\n"
      "  contentpack verify <catalog.json>\n",
      stderr);
  return kUsage;
}

int Fail(const std::string& message) {
  Log::Error("contentpack: " + message);
  return kFailed;
}

// An empty string means the option was not given. For the add command, catalog and key stay empty
// here because they arrive as positional arguments.
struct EntryOptions {
  std::string catalog;
  std::string key;
  std::string scene;
  std::vector<std::string> dependencies;
};

// Reads the "--name value" options that follow the positional arguments.
bool ReadOptions(const std::vector<std::string>& args, size_t from, EntryOptions& options, bool allowCatalog) {
  // Arguments are taken in pairs, so a name without a value fails, as does an unknown name. A
  // repeated --scene keeps the last value, while each --dep adds one more: "--dep a --dep b" gives
  // two dependencies.
  for (size_t i = from; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return false;
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--scene") {
      options.scene = value;
    } else if (name == "--dep") {
      options.dependencies.push_back(value);
    } else if (allowCatalog && name == "--catalog") {
      options.catalog = value;
    } else if (allowCatalog && name == "--key") {
      options.key = value;
    } else {
      return false;
    }
  }
  return true;
}

bool ReadFile(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  out = bytes.str();
  return true;
}

// The text goes to a neighbouring .partial file that then replaces the real one by renaming, so a
// failed write leaves the old file whole. The inner block closes the stream before the rename.
bool WriteFileAtomically(const fs::path& file, const std::string& text) {
  fs::path temporary = file;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, file, ec);
  return !ec;
}

// Checks the key, the bundle, its scene and the dependencies before it reads or writes the
// catalogue, so a refused request leaves the catalogue as it was. The bundle must be finished by
// then, because its size and SHA-256 are taken from the file on disk.
int AddToCatalog(const fs::path& catalogFile, const std::string& key, const fs::path& bundleFile,
                 const EntryOptions& options) {
  if (!CatalogFile::IsValidKey(key)) return Fail(fmt::format("\"{}\" is not a usable key", key));
  std::string bundleName = bundleFile.filename().string();
  if (!IsSafeBundleFileName(bundleName)) {
    return Fail(fmt::format("bundle file name \"{}\" may only use letters, digits, '.', '_' and '-'", bundleName));
  }
  std::error_code ec;
  // Made absolute first because a bare name such as catalog.json has an empty parent path.
  fs::path catalogFolder = fs::absolute(catalogFile).parent_path();
  // Compares the folders themselves, not their spelling, so links and relative paths still match.
  // If the folders cannot be examined the result is false and the request is refused.
  if (!fs::equivalent(fs::absolute(bundleFile).parent_path(), catalogFolder, ec)) {
    return Fail(fmt::format("{} must be in the catalogue's folder {}", bundleFile.string(), catalogFolder.string()));
  }
  auto bundle = ContentBundle::OpenFile(bundleFile, std::string(AssetStem(bundleName)));
  if (!bundle) return Fail(fmt::format("{} is not a valid bundle", bundleFile.string()));
  if (!options.scene.empty() && bundle->Find(options.scene) == nullptr) {
    return Fail(fmt::format("{} has no asset \"{}\" to use as its scene", bundleName, options.scene));
  }
  // A dependency only needs a valid key here, so entries can be added in any order; Verify checks
  // that it exists. An entry that names itself is refused at once.
  for (const std::string& dependency : options.dependencies) {
    if (!CatalogFile::IsValidKey(dependency) || dependency == key) {
      return Fail(fmt::format("\"{}\" cannot be a dependency of \"{}\"", dependency, key));
    }
  }

  // A missing catalogue starts out empty, but one that exists and cannot be read or parsed stops
  // the update, which would otherwise overwrite it.
  CatalogData data;
  if (fs::exists(catalogFile, ec)) {
    std::string text;
    if (!ReadFile(catalogFile, text) || !CatalogFile::Parse(text, catalogFile.string(), data)) {
      return Fail(fmt::format("{} cannot be updated", catalogFile.string()));
    }
  }
  CatalogEntry entry;
  entry.key = key;
  entry.bundle = bundleName;
  entry.scene = options.scene;
  entry.dependencies = options.dependencies;
  if (!Sha256::OfFile(bundleFile, entry.sha256, entry.size)) return Fail("cannot read " + bundleFile.string());
  data.Upsert(std::move(entry));
  if (!WriteFileAtomically(catalogFile, CatalogFile::Write(data))) return Fail("cannot write " + catalogFile.string());
  std::printf("%s: %s -> %s\n", catalogFile.string().c_str(), key.c_str(), bundleName.c_str());
  return kOk;
}

// Writes the bundle before the catalogue step, which needs the file on disk; if that step fails,
// the new bundle stays where it is.
int Pack(const std::vector<std::string>& args) {
  if (args.size() < 4) return Usage();
  EntryOptions options;
  if (!ReadOptions(args, 4, options, true)) return Usage();
  // Catalogue and key go together: one without the other is a usage error, and with neither the
  // command ends once the bundle is written.
  if (options.catalog.empty() != options.key.empty()) return Usage();
  BundleWriter writer;
  if (!writer.AddFolder(args[2])) return Fail(fmt::format("cannot pack {}", args[2]));
  if (!writer.WriteFile(args[3])) return Fail(fmt::format("cannot write {}", args[3]));
  std::printf("%s: %zu assets\n", args[3].c_str(), writer.count());
  if (options.catalog.empty()) return kOk;
  return AddToCatalog(options.catalog, options.key, args[3], options);
}

int Add(const std::vector<std::string>& args) {
  if (args.size() < 5) return Usage();
  EntryOptions options;
  if (!ReadOptions(args, 5, options, false)) return Usage();
  return AddToCatalog(args[2], args[3], args[4], options);
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 3) return Usage();
  auto bundle = ContentBundle::OpenFile(args[2], std::string(AssetStem(fs::path(args[2]).filename().string())));
  if (!bundle) return Fail(fmt::format("{} is not a valid bundle", args[2]));
  for (const BundleEntry& e : bundle->entries()) {
    std::printf("%12llu  %s  %s\n", static_cast<unsigned long long>(e.size), ToHex(e.sha256).c_str(), e.name.c_str());
  }
  return kOk;
}

// Counts problems and carries on, so one run can report several; only an unreadable or unusable
// catalogue ends it early. Each entry is checked from the outside in: the file's digest, the
// bundle's structure, its assets, then the scene and dependencies it names.
int Verify(const std::vector<std::string>& args) {
  if (args.size() != 3) return Usage();
  fs::path catalogFile = args[2];
  std::string text;
  CatalogData data;
  if (!ReadFile(catalogFile, text)) return Fail("cannot read " + catalogFile.string());
  if (!CatalogFile::Parse(text, catalogFile.string(), data)) return Fail(catalogFile.string() + " is not usable");
  int problems = 0;
  auto problem = [&](const std::string& what) {
    Log::Error("contentpack: " + what);
    ++problems;
  };
  // Parse leaves out broken entries (logging each); count them as problems here.
  size_t listed = nlohmann::json::parse(text, nullptr, false)["entries"].size();
  if (listed != data.entries.size()) problem(fmt::format("{} entries were left out", listed - data.entries.size()));

  for (const CatalogEntry& e : data.entries) {
    fs::path file = catalogFile.parent_path() / e.bundle;
    Sha256Digest digest{};
    uint64_t size = 0;
    if (!Sha256::OfFile(file, digest, size)) {
      problem(fmt::format("\"{}\": {} is missing", e.key, e.bundle));
      continue;
    }
    // A mismatch skips the remaining checks for this entry, since the file is not the one the
    // catalogue describes.
    if (size != e.size || digest != e.sha256) {
      problem(fmt::format("\"{}\": {} does not match its size and SHA-256", e.key, e.bundle));
      continue;
    }
    auto bundle = ContentBundle::OpenFile(file, std::string(AssetStem(e.bundle)));
    if (!bundle) {
      problem(fmt::format("\"{}\": {} is not a valid bundle", e.key, e.bundle));
      continue;
    }
    std::string bytes;
    for (const BundleEntry& asset : bundle->entries()) {
      if (!bundle->LoadAssetBytes(asset, bytes)) problem(fmt::format("\"{}\": asset \"{}\" is damaged", e.key, asset.name));
    }
    if (!e.scene.empty() && bundle->Find(e.scene) == nullptr) {
      problem(fmt::format("\"{}\": {} has no scene \"{}\"", e.key, e.bundle, e.scene));
    }
    for (const std::string& dependency : e.dependencies) {
      if (data.Find(dependency) == nullptr) problem(fmt::format("\"{}\" depends on unknown \"{}\"", e.key, dependency));
    }
  }
  // Dependency cycles would leave a download waiting on itself.
  std::set<std::string> done;
  std::vector<std::string> path;
  // A depth-first walk: path holds the keys now being followed, done those fully explored. With A
  // depending on B and B on A, path is A, B when A turns up again, so the answer is false. If B
  // and C both depend on D, D is in done by the second visit and is not mistaken for a cycle.
  std::function<bool(const std::string&)> acyclic = [&](const std::string& key) {
    if (done.count(key) != 0) return true;
    if (std::find(path.begin(), path.end(), key) != path.end()) return false;
    const CatalogEntry* entry = data.Find(key);
    // An unknown key has no dependencies to follow, so it ends the chain without being a cycle.
    if (entry == nullptr) return true;
    path.push_back(key);
    for (const std::string& d : entry->dependencies) {
      if (!acyclic(d)) return false;
    }
    path.pop_back();
    done.insert(key);
    return true;
  };
  // Each entry is tried as a starting point, because a cycle may lie where no other entry leads;
  // the first one found ends the search.
  for (const CatalogEntry& e : data.entries) {
    path.clear();
    if (!acyclic(e.key)) {
      problem(fmt::format("dependency cycle through \"{}\"", e.key));
      break;
    }
  }
  if (problems > 0) return kFailed;
  std::printf("%s: %zu entries verified\n", catalogFile.string().c_str(), data.entries.size());
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name stays in the list, so the command is args[1] and its own arguments begin at
  // args[2] in the handlers.
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string& command = args[1];
  if (command == "pack") return Pack(args);
  if (command == "add") return Add(args);
  if (command == "list") return List(args);
  if (command == "verify") return Verify(args);
  return Usage();
}
