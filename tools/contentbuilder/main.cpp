// contentbuilder: makes the build's content folder from the authored sources in content/.
//
//   contentbuilder --source <content/> --out <build content> --cache <scratch> --contentpack <tool>
//                  [--fonts <folder>] [--jobs N] [--verbose] [--stamp <file>]
//
// Steps: the material palette and every model (one .glb per mesh, whole models where needed); prefabs and
// scenes with their {"model": ...} placements expanded; the environments, each staged and packed into a
// bundle listed in bundles/catalog.json; the avatar bundles; sounds and music synthesised with sox; pictures;
// fonts; text files with the content folder's address filled in. Files that an earlier run made and this one
// did not are removed. Exit status: 0 done, 1 failed (every problem is printed), 2 bad usage.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "tools/contentbuilder/BuildContext.h"
#include "tools/contentbuilder/EnvironmentBuilder.h"
#include "tools/contentbuilder/ModelLibrary.h"
#include "tools/contentbuilder/PictureBuilder.h"
#include "tools/contentbuilder/Process.h"
#include "tools/contentbuilder/SoundBuilder.h"

using namespace skybuild;

namespace {

constexpr const char* kManifest = ".contentbuilder-manifest";

int Usage() {
  std::fputs("usage: contentbuilder --source <dir> --out <dir> --cache <dir> --contentpack <tool> [--fonts <dir>] "
             "[--jobs N] [--verbose] [--stamp <file>]\n",
             stderr);
  return 2;
}

void ExpandFolder(BuildContext& ctx, const ModelLibrary& models, const std::string& folder) {
  for (const std::string& rel : ctx.ListFiles(ctx.source / folder, ".json")) {
    const fs::path file = ctx.source / folder / rel;
    Json doc = ctx.ReadJson(file);
    if (doc.is_discarded()) continue;
    models.ExpandDocument(doc, file.string());
    ctx.WriteJson(ctx.out / folder / rel, doc);
  }
}

std::vector<std::string> packed;  // bundle files this run made, relative to the content folder

bool Pack(BuildContext& ctx, const fs::path& stage, const std::string& bundle, const std::string& key,
          const std::string& scene) {
  std::vector<std::string> argv = {ctx.contentpack.string(), "pack", stage.string(),
                                   (ctx.out / "bundles" / (bundle + ".skb")).string()};
  if (!key.empty()) {
    argv.insert(argv.end(), {"--catalog", (ctx.out / "bundles" / "catalog.json").string(), "--key", key});
    if (!scene.empty()) argv.insert(argv.end(), {"--scene", scene});
  }
  std::string output;
  if (!RunProcess(argv, &output)) {
    ctx.Error(stage.string(), "contentpack could not pack it: " + output);
    return false;
  }
  ctx.Info(output);
  packed.push_back("bundles/" + bundle + ".skb");
  if (!key.empty()) packed.push_back("bundles/catalog.json");
  return true;
}

// Removes what the previous run wrote and this one did not, then remembers this run's files.
void Sweep(BuildContext& ctx) {
  std::set<std::string> now(ctx.written().begin(), ctx.written().end());
  std::string old;
  if (ctx.ReadText(ctx.out / kManifest, old)) {
    size_t start = 0;
    while (start < old.size()) {
      size_t end = old.find('\n', start);
      std::string rel = old.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? old.size() : end + 1;
      if (rel.empty() || now.count(rel) || rel.find("..") != std::string::npos) continue;
      std::error_code ec;
      fs::remove(ctx.out / rel, ec);
    }
  }
  std::string list;
  for (const std::string& rel : now) list += rel + "\n";
  std::ofstream(ctx.out / kManifest, std::ios::binary | std::ios::trunc) << list;
}

}  // namespace

int main(int argc, char** argv) {
  BuildContext ctx;
  fs::path fonts = "/usr/share/fonts/truetype/dejavu";
  fs::path stamp;
  ctx.jobs = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--verbose") {
      ctx.verbose = true;
      continue;
    }
    if ((v = value()) == nullptr) return Usage();
    if (a == "--source") ctx.source = v;
    else if (a == "--out") ctx.out = v;
    else if (a == "--cache") ctx.cache = v;
    else if (a == "--contentpack") ctx.contentpack = v;
    else if (a == "--fonts") fonts = v;
    else if (a == "--stamp") stamp = v;
    else if (a == "--jobs") ctx.jobs = std::max(1, std::atoi(v));
    else return Usage();
  }
  if (ctx.source.empty() || ctx.out.empty() || ctx.cache.empty() || ctx.contentpack.empty()) return Usage();
  ctx.source = fs::absolute(ctx.source);
  ctx.out = fs::absolute(ctx.out);
  ctx.cache = fs::absolute(ctx.cache);
  std::error_code ec;
  fs::create_directories(ctx.out, ec);
  fs::create_directories(ctx.cache, ec);

  // Sound synthesis is the slow step; it runs on its own threads while the models and scenes are made.
  SoundBuilder sounds(ctx);
  std::thread soundThread([&] { sounds.Build(ctx.source / "sounds"); });

  ModelLibrary models(ctx);
  models.LoadPalette(ctx.source / "materials" / "palette.json");
  models.LoadFolder(ctx.source / "models", "");
  models.WriteMaterials(ctx.out);
  for (const auto& [id, model] : models.models()) {
    // Environment models travel in their environment's bundle, avatars in their own.
    if (id.rfind("env/", 0) == 0 || !model->bundle.empty()) continue;
    models.Write(*model, ctx.out);
  }

  ExpandFolder(ctx, models, "prefabs");
  ExpandFolder(ctx, models, "scenes");

  // A fresh catalogue each run, so an environment that was removed leaves no entry behind.
  fs::remove(ctx.out / "bundles" / "catalog.json", ec);
  fs::create_directories(ctx.out / "bundles", ec);
  const fs::path stageRoot = ctx.cache / "stage";
  EnvironmentBuilder environments(ctx, models);
  for (const std::string& rel : ctx.ListFiles(ctx.source / "environments", ".env.json")) {
    EnvironmentResult env;
    if (!environments.Build(ctx.source / "environments" / rel, stageRoot, env)) continue;
    Pack(ctx, env.stage, env.bundle, env.key, env.sceneAsset);
    // The same environment installed unpacked, under its catalogue key as a scene name: the track loads it
    // that way when no catalogue has been read, so the game also plays with nothing but its install folder.
    for (const std::string& rel : ctx.ListFiles(env.stage, "")) {
      std::string bytes;
      if (!ctx.ReadText(env.stage / rel, bytes)) continue;
      const fs::path target = rel == env.sceneAsset ? ctx.out / "scenes" / (env.key + ".json") : ctx.out / rel;
      ctx.WriteIfChanged(target, bytes);
    }
  }
  for (const auto& [id, model] : models.models()) {
    if (model->bundle.empty()) continue;
    // An avatar bundle holds one model named like the bundle's file.
    const fs::path stage = stageRoot / model->bundle;
    fs::remove_all(stage, ec);
    ModelDef def = model->def;
    ctx.WriteIfChanged(stage / (model->bundle + ".glb"), WriteGlb(def, true));
    Pack(ctx, stage, model->bundle, "", "");
  }

  PictureBuilder pictures(ctx, fonts);
  pictures.Build(ctx.source / "pictures");

  for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    std::string bytes;
    if (!ctx.ReadText(fonts / font, bytes)) {
      ctx.Error((fonts / font).string(), "missing (Debian package fonts-dejavu-core)");
      continue;
    }
    ctx.WriteIfChanged(ctx.out / "resources" / "fonts" / font, bytes);
  }

  // Text assets, such as the default avatar list, whose addresses start with "{content}": the game fills that
  // in when it reads them (the install folder, or a content host), so the build folder's own path is never
  // baked into the content.
  for (const std::string& rel : ctx.ListFiles(ctx.source / "text", ".json")) {
    std::string text;
    if (!ctx.ReadText(ctx.source / "text" / rel, text)) continue;
    if (Json::parse(text, nullptr, false).is_discarded()) {
      ctx.Error((ctx.source / "text" / rel).string(), "not valid JSON");
      continue;
    }
    ctx.WriteIfChanged(ctx.out / "resources" / rel, text);
  }

  soundThread.join();
  if (ctx.errors() > 0) {
    std::fprintf(stderr, "contentbuilder: %d problem(s); the content folder is incomplete\n", ctx.errors());
    return 1;
  }
  // The bundles and catalogue are written by contentpack; rewriting their own bytes is a no-op that lists
  // them for the sweep.
  for (const std::string& rel : packed) {
    std::string bytes;
    if (ctx.ReadText(ctx.out / rel, bytes)) ctx.WriteIfChanged(ctx.out / rel, bytes);
  }
  Sweep(ctx);
  if (!stamp.empty()) std::ofstream(stamp, std::ios::trunc) << "done\n";
  return 0;
}
