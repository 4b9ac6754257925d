/*
 * Turns JSON sound recipes into finished audio by composing sox command lines and running them as
 * child processes. Build first reads the recipes into a list of jobs, dropping those that
 * ReadEffect or ReadMusic rejects, and only then runs the jobs in parallel. A job hashes its
 * recipe into a cache file name, calls Synthesise when that file is absent, and hands the bytes to
 * the build context for the resources folder. The job list must not change while the work runs,
 * because the queued functions refer to its elements.
 */
#include "tools/contentbuilder/SoundBuilder.h"

#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "tools/contentbuilder/Process.h"

namespace skybuild {

namespace {

constexpr int kRate = 44100;
// Bump when the way recipes turn into sox calls changes, so cached results are made again.
constexpr const char* kRecipeVersion = "sox-recipes-1";

// Appends to the list instead of replacing it, and turns numbers into their JSON text, so 0.1 and
// "0.1" give the same argument. On a false return, the elements before the bad one have already
// been appended.
bool StringList(const Json& j, std::vector<std::string>& out) {
  if (!j.is_array()) return false;
  for (const Json& e : j) {
    if (e.is_string()) out.push_back(e.get<std::string>());
    else if (e.is_number()) out.push_back(e.dump());
    else return false;
  }
  return true;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

std::string Seconds(double s) { return fmt::format("{:.6f}", s); }

// Intermediate files are 32-bit float, so sums of loud layers never clip before the final normalisation.
const std::vector<std::string> kFloatWav = {"-e", "floating-point", "-b", "32"};

}  // namespace

bool SoundBuilder::ReadEffect(const std::string& name, const Json& j, const std::string& where, Job& job) {
  job.name = "sounds/" + name;
  job.extension = ".wav";
  job.where = where;
  job.peak = j.value("peak", -3.0f);
  if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty()) {
    ctx_.Error(where, "an effect needs a non-empty \"layers\" list");
    return false;
  }
  for (const Json& layer : j["layers"]) {
    if (!layer.is_array() || layer.empty()) {
      ctx_.Error(where, "each layer is a list of chains");
      return false;
    }
    std::vector<std::string> args;
    for (const Json& chain : layer) {
      std::vector<std::string> c;
      if (!StringList(chain, c) || c.empty()) {
        ctx_.Error(where, "each chain is a list of sox effect arguments");
        return false;
      }
      // A colon makes sox start a new effects chain when the previous one ends: ["synth", "0.1"]
      // and ["synth", "0.2"] become synth 0.1 : synth 0.2, heard one after the other.
      if (!args.empty()) args.push_back(":");
      args.insert(args.end(), c.begin(), c.end());
    }
    job.layers.push_back(std::move(args));
    job.volumes.push_back(1.0f);
  }
  if (j.contains("volumes") && j["volumes"].is_array())
    for (size_t i = 0; i < j["volumes"].size() && i < job.volumes.size(); ++i) job.volumes[i] = j["volumes"][i].get<float>();
  if (j.contains("post") && !StringList(j["post"], job.post)) {
    ctx_.Error(where, "\"post\" is a list of sox effect arguments");
    return false;
  }
  return true;
}

bool SoundBuilder::ReadMusic(const std::string& name, const Json& j, const std::string& where, Job& job) {
  job.name = "music/" + name;
  job.extension = ".ogg";
  job.where = where;
  job.peak = j.value("peak", -3.0f);
  job.repeat = std::max(1, j.value("repeat", 1));
  const double bpm = j.value("bpm", 120.0);
  const int bars = std::max(1, j.value("bars", 4));
  // At 120 bpm a beat lasts 0.5 s, so 4 bars are 16 beats or 8 s; a voice with a step of 0.5 beats
  // fills that with 32 steps of 0.25 s.
  const double beat = 60.0 / bpm;
  const double loopBeats = bars * 4.0;
  if (!j.contains("voices") || !j["voices"].is_array() || j["voices"].empty()) {
    ctx_.Error(where, "music needs a non-empty \"voices\" list");
    return false;
  }
  if (j.contains("post") && !StringList(j["post"], job.post)) ctx_.Error(where, "\"post\" is a list of sox arguments");
  for (const Json& v : j["voices"]) {
    const double step = v.value("step", 0.5);
    std::vector<std::string> sound;
    if (!StringList(v.value("sound", Json()), sound) || sound.empty() || step <= 0) {
      ctx_.Error(where, "each voice needs a \"sound\" chain and a positive \"step\"");
      return false;
    }
    // The voice's events: a note (or "" for a hit) and its length in steps; rests have an empty sound.
    std::vector<std::string> symbols;
    if (v.contains("notes")) {
      if (!StringList(v["notes"], symbols) || symbols.empty()) {
        ctx_.Error(where, "\"notes\" is a list of note names, \"-\" and \"~\"");
        return false;
      }
    } else {
      std::string pattern = v.value("pattern", std::string());
      if (pattern.empty()) {
        ctx_.Error(where, "each voice needs \"notes\" or a \"pattern\"");
        return false;
      }
      for (char c : pattern) symbols.push_back(c == 'x' || c == 'X' ? "*" : c == '~' ? "~" : "-");
    }
    const int steps = static_cast<int>(std::lround(loopBeats / step));
    struct Event {
      std::string note;
      int length;
    };
    std::vector<Event> events;
    for (int i = 0; i < steps; ++i) {
      // The symbols repeat until the loop is full, and the last pass may be cut short: 3 symbols
      // over 32 steps play ten times, then the first 2 again.
      const std::string& s = symbols[static_cast<size_t>(i) % symbols.size()];
      // A "~" lengthens whatever came before, a rest included, and at the start of a repeat it
      // extends the last event of the previous pass. Only on the very first step, with nothing to
      // hold, does it become a rest.
      if (s == "~" && !events.empty()) {
        ++events.back().length;
      } else {
        events.push_back({s == "~" ? "-" : s, 1});
      }
    }
    std::vector<std::string> args;
    for (const Event& e : events) {
      if (!args.empty()) args.push_back(":");
      const std::string len = Seconds(e.length * step * beat);
      if (e.note == "-") {
        // A rest is a muted tone of full length: the chains follow one another, so leaving it out
        // would pull the later notes forward.
        args.insert(args.end(), {"synth", len, "sine", "0", "vol", "0"});
        continue;
      }
      for (const std::string& a : sound) args.push_back(Replace(Replace(a, "{len}", len), "{note}", e.note == "*" ? "A4" : e.note));
    }
    std::vector<std::string> post;
    if (v.contains("post") && StringList(v["post"], post)) args.insert(args.end(), post.begin(), post.end());
    job.layers.push_back(std::move(args));
    job.volumes.push_back(v.value("volume", 0.5f));
  }
  return true;
}

// Works in stages: one floating-point file per layer, a mix of them where needed, then the
// finished target. The work folder is named after the job, so jobs running at the same time need
// different names. A failure returns early and leaves that folder in place.
bool SoundBuilder::Synthesise(const Job& job, const fs::path& target) {
  const fs::path work = ctx_.cache / "sound-work" / HashText(job.name);
  std::error_code ec;
  fs::create_directories(work, ec);
  std::vector<std::string> layerFiles;
  for (size_t i = 0; i < job.layers.size(); ++i) {
    std::string file = (work / fmt::format("layer{}.wav", i)).string();
    std::vector<std::string> argv = {"sox", "-n", "-r", std::to_string(kRate), "-c", "1"};
    argv.insert(argv.end(), kFloatWav.begin(), kFloatWav.end());
    argv.push_back(file);
    argv.insert(argv.end(), job.layers[i].begin(), job.layers[i].end());
    std::string output;
    if (!RunProcess(argv, &output)) {
      ctx_.Error(job.where, fmt::format("sox failed on layer {} of {}: {}", i, job.name, output));
      return false;
    }
    layerFiles.push_back(file);
  }
  std::string mix = layerFiles[0];
  // A single layer at volume 1 is used as it is, which saves a sox run.
  if (layerFiles.size() > 1 || job.volumes[0] != 1.0f) {
    mix = (work / "mix.wav").string();
    std::vector<std::string> argv = {"sox"};
    if (layerFiles.size() > 1) argv.push_back("-m");
    for (size_t i = 0; i < layerFiles.size(); ++i) argv.insert(argv.end(), {"-v", fmt::format("{}", job.volumes[i]), layerFiles[i]});
    argv.insert(argv.end(), kFloatWav.begin(), kFloatWav.end());
    argv.push_back(mix);
    std::string output;
    if (!RunProcess(argv, &output)) {
      ctx_.Error(job.where, fmt::format("sox could not mix {}: {}", job.name, output));
      return false;
    }
  }
  std::vector<std::string> argv = {"sox", mix};
  // sox applies format options to the file name that follows them and reads effects after the
  // output name, so these must come before the target.
  if (job.extension == ".wav") argv.insert(argv.end(), {"-b", "16"});
  else argv.insert(argv.end(), {"-C", "4"});
  fs::create_directories(target.parent_path(), ec);
  argv.push_back(target.string());
  argv.insert(argv.end(), job.post.begin(), job.post.end());
  // Normalising follows the post effects, which may change the level, and precedes the repeats.
  // sox counts only the extra plays, so a repeat of 5 passes 4.
  argv.insert(argv.end(), {"gain", "-n", fmt::format("{}", job.peak)});
  if (job.repeat > 1) argv.insert(argv.end(), {"repeat", std::to_string(job.repeat - 1)});
  std::string output;
  if (!RunProcess(argv, &output)) {
    ctx_.Error(job.where, fmt::format("sox could not finish {}: {}", job.name, output));
    return false;
  }
  fs::remove_all(work, ec);
  return true;
}

std::vector<std::string> SoundBuilder::Build(const fs::path& folder) {
  std::vector<Job> jobs;
  const fs::path effectsFile = folder / "effects.json";
  if (fs::exists(effectsFile)) {
    Json doc = ctx_.ReadJson(effectsFile);
    if (doc.is_object()) {
      for (auto it = doc.begin(); it != doc.end(); ++it) {
        Job job;
        if (ReadEffect(it.key(), it.value(), fmt::format("{}: {}", effectsFile.string(), it.key()), job))
          jobs.push_back(std::move(job));
      }
    }
  }
  const std::string suffix = ".music.json";
  for (const std::string& rel : ctx_.ListFiles(folder / "music", suffix)) {
    const fs::path file = folder / "music" / rel;
    Json doc = ctx_.ReadJson(file);
    if (!doc.is_object()) continue;
    Job job;
    if (ReadMusic(rel.substr(0, rel.size() - suffix.size()), doc, file.string(), job)) jobs.push_back(std::move(job));
  }

  std::vector<std::function<void()>> work;
  std::vector<std::string> made;
  for (const Job& job : jobs) {
    made.push_back(job.name);
    work.push_back([this, &job] {
      // The values taken from the recipe all go into this text, so changing one leads to a new
      // cache file. The sample rate is not part of it, so changing that calls for a new
      // kRecipeVersion. The separator after each argument keeps "ab", "c" apart from "a", "bc".
      std::string recipe = std::string(kRecipeVersion) + job.extension + fmt::format("{}|{}|", job.peak, job.repeat);
      for (size_t i = 0; i < job.layers.size(); ++i) {
        recipe += fmt::format("v{};", job.volumes[i]);
        for (const std::string& a : job.layers[i]) recipe += a + "\x1f";
      }
      for (const std::string& a : job.post) recipe += a + "\x1e";
      const fs::path cached = ctx_.cache / "sounds" / (HashText(job.name + recipe) + job.extension);
      std::error_code ec;
      if (!fs::exists(cached, ec)) {
        ctx_.Info("synthesising " + job.name);
        // Written under another name and renamed when complete, so an interrupted run leaves no
        // half-made file that later counts as cached. The extension is repeated at the end because
        // sox picks the format from it: x.wav becomes x.wav.partial.wav.
        fs::path temporary = cached;
        temporary += ".partial" + job.extension;
        if (!Synthesise(job, temporary)) return;
        fs::rename(temporary, cached, ec);
      }
      std::string bytes;
      if (!ctx_.ReadText(cached, bytes)) {
        ctx_.Error(job.where, "cannot read the synthesised " + cached.string());
        return;
      }
      ctx_.WriteIfChanged(ctx_.out / "resources" / (job.name + job.extension), bytes);
    });
  }
  RunParallel(std::move(work), ctx_.jobs);
  return made;
}

}  // namespace skybuild
