/*
 * Turns shader names into shared shader objects and property names into small integers. One
 * registry, created on first use and guarded by one mutex, holds both tables for the life of the
 * process. The constructor derives lighting, queue and blending from the name alone, so equal
 * names behave equally.
 */
#include "platform/render/Shader.h"

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

namespace sky {

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool Has(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, ShaderPtr, std::less<>> shaders;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> ids;
  std::deque<std::string> names;  // deque: references handed out stay valid as it grows
};

Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

// For example, "Particles/Additive" becomes unlit, queue 3000 and additive, while "Standard"
// matches no rule and keeps the lit, opaque defaults at queue 2000.
Shader::Shader(std::string name) : name_(std::move(name)) {
  std::string_view n = name_;
  bool particles = StartsWith(n, "Particles/") || StartsWith(n, "Legacy Shaders/Particles/") ||
                   StartsWith(n, "Mobile/Particles/");
  bool sprite = StartsWith(n, "Sprites/") || StartsWith(n, "UI/");
  if (StartsWith(n, "Unlit/") || particles || sprite || Has(n, "Skybox")) lighting_ = LightingModel::Unlit;
  if (particles || sprite || Has(n, "Transparent") || Has(n, "Fade")) {
    queue_ = RenderQueue::Transparent;
    blend_ = Has(n, "Additive") ? BlendMode::Additive : BlendMode::Alpha;
  } else if (Has(n, "Cutout")) {
    queue_ = RenderQueue::AlphaTest;
  }
}

ShaderPtr Shader::Find(std::string_view name) {
  if (name.empty()) name = "Standard";
  Registry& r = Reg();
  // Held across the lookup and the insert, so two threads asking for a new name get the same
  // instance.
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.shaders.find(name);
  if (it != r.shaders.end()) return it->second;
  auto s = std::make_shared<Shader>(std::string(name));
  r.shaders.emplace(std::string(name), s);
  return s;
}

int Shader::PropertyToID(std::string_view name) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.ids.find(name);
  if (it != r.ids.end()) return it->second;
  // The id is the name's index in names, so ids run from 0 without gaps. They depend on the order
  // of first requests and should not be saved.
  int id = static_cast<int>(r.names.size());
  r.names.emplace_back(name);
  r.ids.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  static const std::string none;
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (id < 0 || id >= static_cast<int>(r.names.size())) return none;
  return r.names[id];
}

}  // namespace sky
