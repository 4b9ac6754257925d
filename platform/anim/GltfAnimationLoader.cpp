/*
 * Turns the animations of a glTF model, text or binary, into engine clips whose channels name
 * their target by node path. LoadFile reads the bytes and hands them to LoadMemory, which parses
 * them with tinygltf while the file callbacks confine buffer reads to the model's folder. Convert
 * then copies the key times and values out of the buffers, checks them, mirrors them into the
 * engine's axes and attaches the path. A model that cannot be parsed fails the load, whereas a
 * channel that cannot be used is logged and dropped, so the rest of its clip survives.
 */
#include "platform/anim/GltfAnimationLoader.h"

#include <fmt/format.h>
#include <tiny_gltf.h>

#include <cstring>
#include <fstream>

#include "platform/core/CheckedSize.h"
#include "platform/core/Log.h"

namespace sky {
namespace {

// Animation data never needs the pictures, so skip decoding them (and tolerate a model whose images are absent).
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // True tells tinygltf the image was handled; false would make it fail the whole parse.
  return true;
}

// Buffers named by a model may only come from its own folder: a downloaded file must not reach elsewhere.
struct FolderJail {
  // Compared as plain text, so it must have the same form as the folder tinygltf puts in front of
  // buffer names, without a trailing slash.
  std::string baseDir;
  bool Allows(const std::string& path) const {
    // The character after the prefix must be a slash, or a sibling would pass: with the folder
    // "models", "models2/a.bin" shares the prefix but has '2' there. An empty folder refuses every
    // path. The length test leaves at least one character after the slash, which rest.front()
    // needs.
    if (baseDir.empty() || path.size() <= baseDir.size() + 1 || path.compare(0, baseDir.size(), baseDir) != 0 ||
        path[baseDir.size()] != '/')
      return false;
    const std::string rest = path.substr(baseDir.size() + 1);
    if (rest.front() == '/') return false;
    size_t start = 0;
    // Looks at whole segments, so "a..b.bin" passes while "tex/../../x.bin" is refused at its
    // second segment. With a trailing slash, start equals rest.size() for one last empty segment,
    // and then the loop ends.
    while (start <= rest.size()) {
      size_t end = rest.find('/', start);
      if (end == std::string::npos) end = rest.size();
      if (rest.compare(start, end - start, "..") == 0 && end - start == 2) return false;
      start = end + 1;
    }
    return true;
  }
};

bool JailedExists(const std::string& path, void* user) {
  return static_cast<FolderJail*>(user)->Allows(path) && tinygltf::FileExists(path, nullptr);
}

// The path stays as it is, so the string that Allows() checks is the string that gets opened.
std::string JailedExpand(const std::string& path, void*) { return path; }

// Checks the path itself rather than relying on an earlier JailedExists call.
bool JailedRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  if (!static_cast<FolderJail*>(user)->Allows(path)) {
    if (err) *err += "refused to read a file outside the model's folder: " + path + "\n";
    return false;
  }
  return tinygltf::ReadWholeFile(out, err, path, nullptr);
}

bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// The caller must have checked that p has enough bytes. Values are copied with memcpy because p
// may not be aligned for their type. Signed normalised types have one more step below zero than
// above: a byte of -128 gives about -1.008, which the clamp brings back to -1, while 127 gives
// exactly 1.
float ReadComponent(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      std::memcpy(&f, p, sizeof f);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      int8_t v;
      std::memcpy(&v, p, 1);
      return normalized ? std::max(float(v) / 127.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return normalized ? float(*p) / 255.0f : float(*p);
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(float(v) / 32767.0f, -1.0f) : float(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? float(v) / 65535.0f : float(v);
    }
    default:
      return 0.0f;
  }
}

// Appends accessor `index` as floats; every bound is checked because the file comes from outside.
bool ReadAccessor(const tinygltf::Model& model, int index, int wantType, std::vector<float>& out, std::string& why) {
  if (index < 0 || size_t(index) >= model.accessors.size()) {
    why = "accessor index out of range";
    return false;
  }
  const tinygltf::Accessor& acc = model.accessors[size_t(index)];
  if (acc.type != wantType) {
    why = "accessor has the wrong element type";
    return false;
  }
  // A sparse accessor keeps replacement elements apart from its base data; reading the base alone
  // would give wrong keys without any error.
  if (acc.sparse.isSparse) {
    why = "sparse accessors are not supported";
    return false;
  }
  // Integers count only as normalised fractions; ReadComponent would otherwise pass on raw values
  // such as 32767 as a key.
  const bool isFloat = acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
  if (!isFloat && !acc.normalized) {
    why = "non-float accessor that is not normalised";
    return false;
  }
  if (acc.bufferView < 0 || size_t(acc.bufferView) >= model.bufferViews.size()) {
    why = "accessor without buffer view";
    return false;
  }
  const tinygltf::BufferView& view = model.bufferViews[size_t(acc.bufferView)];
  if (view.buffer < 0 || size_t(view.buffer) >= model.buffers.size()) {
    why = "buffer view without buffer";
    return false;
  }
  const std::vector<unsigned char>& data = model.buffers[size_t(view.buffer)].data;
  const int components = tinygltf::GetNumComponentsInType(uint32_t(acc.type));
  const int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(acc.componentType));
  // Falls back to the tightly packed element size when the view names no stride; tinygltf returns
  // -1 for an invalid one, which the next test catches.
  const int stride = acc.ByteStride(view);
  if (components <= 0 || componentSize <= 0 || stride <= 0) {
    why = "bad accessor layout";
    return false;
  }
  const size_t elementSize = size_t(components) * size_t(componentSize);
  // Counts, offsets and strides come from the file: checked so that a huge count cannot wrap the test.
  size_t start = 0, last = 0, inView = 0, viewEnd = 0;
  // The range is tested twice: from the start of the buffer against the bytes really loaded, and
  // from the start of the view against its declared length. Nothing is appended before both pass,
  // so a failed call leaves `out` as it was.
  if (!CheckedAdd(view.byteOffset, acc.byteOffset, start) ||
      !StridedEnd(start, acc.count, size_t(stride), elementSize, last) || last > data.size() ||
      !StridedEnd(acc.byteOffset, acc.count, size_t(stride), elementSize, inView) || inView > view.byteLength ||
      !CheckedAdd(view.byteOffset, view.byteLength, viewEnd) || viewEnd > data.size()) {
    why = "accessor reads past its buffer";
    return false;
  }
  out.reserve(out.size() + acc.count * size_t(components));
  for (size_t i = 0; i < acc.count; ++i) {
    // Elements may be interleaved with other data, so steps go by stride, not element size. With
    // start 8, stride 16 and float components, component 1 of element 2 is read at 8 + 32 + 4 =
    // byte 44.
    const unsigned char* element = data.data() + start + i * size_t(stride);
    for (int c = 0; c < components; ++c)
      out.push_back(ReadComponent(element + size_t(c * componentSize), acc.componentType, acc.normalized));
  }
  return true;
}

// glTF is right-handed; the model loader mirrors x to bring nodes into our left-handed frame, so the keys that
// move those nodes get the same mirror (it is linear, so cubic-spline tangents map the same way as values).
void MirrorToEngineAxes(AnimationChannel& c) {
  const size_t n = size_t(c.Components());
  for (size_t i = 0; i + n <= c.values.size(); i += n) {
    if (c.property == AnimationProperty::Translation) {
      c.values[i] = -c.values[i];
    } else if (c.property == AnimationProperty::Rotation) {
      // Mirroring x reverses turns about y and z but keeps those about x, so (x, y, z, w) becomes
      // (x, -y, -z, w). Scale has no direction and stays unchanged.
      c.values[i + 1] = -c.values[i + 1];
      c.values[i + 2] = -c.values[i + 2];
    }
  }
}

// Builds a root-to-node path for every node, such as "root/arm/hand", indexed like model.nodes. A
// node listed as a child more than once keeps the first parent found; bad child indices and
// self-references are ignored.
std::vector<std::string> NodePaths(const tinygltf::Model& model) {
  const size_t n = model.nodes.size();
  std::vector<int> parent(n, -1);
  for (size_t i = 0; i < n; ++i)
    for (int child : model.nodes[i].children)
      if (child >= 0 && size_t(child) < n && parent[size_t(child)] < 0 && size_t(child) != i)
        parent[size_t(child)] = int(i);
  std::vector<std::string> paths(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<int> chain;
    // Bounded walk: a malformed file could hold a parent cycle.
    for (int at = int(i); at >= 0 && chain.size() <= n; at = parent[size_t(at)]) chain.push_back(at);
    std::string path;
    // The chain was gathered from the node upwards, so it is walked backwards to put the root
    // first. Unnamed nodes get their index, as in "node7", so that no segment is empty.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const std::string& name = model.nodes[size_t(*it)].name;
      if (!path.empty()) path += '/';
      path += name.empty() ? fmt::format("node{}", *it) : name;
    }
    paths[i] = std::move(path);
  }
  return paths;
}

// Succeeds even when the model has no animations or a clip loses all its channels; callers must
// expect empty results.
bool Convert(const tinygltf::Model& model, const std::string& label, std::vector<AnimationClip>& out) {
  out.clear();
  const std::vector<std::string> paths = NodePaths(model);
  for (size_t a = 0; a < model.animations.size(); ++a) {
    const tinygltf::Animation& anim = model.animations[a];
    AnimationClip clip;
    clip.name = anim.name.empty() ? fmt::format("animation{}", a) : anim.name;
    // The loop flag is taken from the animation's extras only if it is a boolean; otherwise the
    // clip keeps its default.
    if (anim.extras.IsObject() && anim.extras.Has("loop") && anim.extras.Get("loop").IsBool())
      clip.loop = anim.extras.Get("loop").Get<bool>();
    for (const tinygltf::AnimationChannel& ch : anim.channels) {
      AnimationChannel channel;
      int valueType = TINYGLTF_TYPE_VEC3;
      if (ch.target_path == "translation") {
        channel.property = AnimationProperty::Translation;
      } else if (ch.target_path == "rotation") {
        channel.property = AnimationProperty::Rotation;
        valueType = TINYGLTF_TYPE_VEC4;
      } else if (ch.target_path == "scale") {
        channel.property = AnimationProperty::Scale;
      } else {
        continue;  // morph weights: nothing of ours to move
      }
      // Must come before the sampler lookup and the use of paths below, which index with these
      // values unchecked.
      if (ch.target_node < 0 || size_t(ch.target_node) >= model.nodes.size() || ch.sampler < 0 ||
          size_t(ch.sampler) >= anim.samplers.size()) {
        Log::Warning(fmt::format("glTF {}: animation \"{}\" has a channel with a bad node or sampler; skipped", label,
                                 clip.name));
        continue;
      }
      const tinygltf::AnimationSampler& sampler = anim.samplers[size_t(ch.sampler)];
      if (sampler.interpolation == "STEP") {
        channel.interpolation = CurveInterpolation::Step;
      } else if (sampler.interpolation == "CUBICSPLINE") {
        channel.interpolation = CurveInterpolation::CubicSpline;
      } else {
        // Also takes a missing or unknown mode; linear is glTF's default.
        channel.interpolation = CurveInterpolation::Linear;
      }
      std::string why;
      if (!ReadAccessor(model, sampler.input, TINYGLTF_TYPE_SCALAR, channel.times, why) ||
          !ReadAccessor(model, sampler.output, valueType, channel.values, why)) {
        Log::Warning(fmt::format("glTF {}: animation \"{}\" channel skipped: {}", label, clip.name, why));
        continue;
      }
      bool ascending = true;
      // Equal neighbouring times are accepted, so 0, 0.5, 0.5, 1 passes. A NaN compared here fails
      // the test and drops the channel.
      for (size_t k = 1; k < channel.times.size(); ++k)
        ascending = ascending && channel.times[k] >= channel.times[k - 1];
      if (!channel.IsValid() || !ascending) {
        Log::Warning(fmt::format("glTF {}: animation \"{}\" channel skipped: key times and values do not match", label,
                                 clip.name));
        continue;
      }
      MirrorToEngineAxes(channel);
      channel.path = paths[size_t(ch.target_node)];
      clip.channels.push_back(std::move(channel));
    }
    clip.Finish();
    out.push_back(std::move(clip));
  }
  return true;
}

void ReportLoad(const std::string& label, const std::string& warn, const std::string& err) {
  if (!warn.empty()) Log::Warning(fmt::format("glTF {}: {}", label, warn));
  if (!err.empty()) Log::Error(fmt::format("glTF {}: {}", label, err));
}

// Binary glTF starts with these four bytes. The size test keeps memcmp within short or empty
// input, which then goes to the text parser.
bool IsBinary(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
}

}  // namespace

bool GltfAnimationLoader::LoadMemory(const std::vector<uint8_t>& bytes, const std::string& baseDir,
                                     const std::string& label, std::vector<AnimationClip>& out) {
  out.clear();
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(&SkipImage, nullptr);
  // The callbacks hold a pointer to this object, so it must outlive the parse. Trailing slashes
  // are stripped below because Allows() expects the slash right after the folder: "models/"
  // becomes "models".
  FolderJail jail{baseDir};
  while (jail.baseDir.size() > 1 && jail.baseDir.back() == '/') jail.baseDir.pop_back();
  loader.SetFsCallbacks(tinygltf::FsCallbacks{&JailedExists, &JailedExpand, &JailedRead, &RefuseWrite, &jail});
  tinygltf::Model model;
  std::string err, warn;
  bool ok;
  if (IsBinary(bytes)) {
    ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()), baseDir);
  } else {
    ok = loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                    unsigned(bytes.size()), baseDir);
  }
  // Reported before looking at `ok`, since a successful parse can still carry warnings.
  ReportLoad(label, warn, err);
  if (!ok) {
    Log::Error(fmt::format("glTF {}: cannot read the model", label));
    return false;
  }
  return Convert(model, label, out);
}

bool GltfAnimationLoader::LoadFile(const std::string& path, std::vector<AnimationClip>& out) {
  out.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("glTF {}: file not found", path));
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t slash = path.find_last_of('/');
  // A bare file name gets "." because an empty folder would make the jail refuse its buffers.
  const std::string baseDir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  return LoadMemory(bytes, baseDir, path, out);
}

}  // namespace sky
