/*
 * Turns glTF data, text or binary, into a ModelData with textures, materials, meshes and a node
 * tree. LoadFile reads the bytes and passes them to LoadMemory, which lets tinygltf parse them
 * using callbacks that limit file access to the model's folder, and then calls Convert. Convert
 * goes from images to materials to meshes to nodes, because the later ones refer to the earlier
 * ones by index. The change of handedness is spread over points, rotations, matrices and triangle
 * winding, and these must stay in step. Unreadable geometry or a cyclic node tree yields null,
 * while an unusable image only leaves its texture out.
 */
#include <fmt/format.h>
#include <tiny_gltf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/CheckedSize.h"
#include "platform/core/Log.h"
#include "platform/render/ImageDecoder.h"
#include "platform/render/ModelData.h"

namespace sky {

namespace {

namespace fs = std::filesystem;

// Carries the model folder to the file callbacks through their user pointer. The path must already
// be canonical, because Inside compares it purely as text.
struct FsGuard {
  fs::path base;
};

// Relative URIs resolve inside the model's folder only: a bundle cannot make the loader read other files.
bool Inside(const std::string& path, void* user) {
  auto* g = static_cast<FsGuard*>(user);
  std::error_code ec;
  // Resolves ".." and symbolic links before the comparison, and also accepts a path that does not
  // exist.
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  // With base /m/car, the path /m/car/tex/a.png becomes tex/a.png and passes, while /m/b.png
  // becomes ../b.png and is refused for its first part. An empty result means that the two paths
  // cannot be related at all.
  auto rel = p.lexically_relative(g->base);
  return !rel.empty() && *rel.begin() != "..";
}

bool GuardedExists(const std::string& path, void* user) {
  if (!Inside(path, user)) {
    Log::Warning(fmt::format("Model refers to a file outside the model folder: {}", path));
    return false;
  }
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Returns the path unchanged, so nothing such as a home directory sign or a variable is expanded
// in it.
std::string GuardedExpand(const std::string& path, void*) { return path; }

// Checks the folder itself rather than counting on GuardedExists having been asked first. Messages
// are appended to err, which LoadMemory logs if the load fails.
bool GuardedRead(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  if (!Inside(path, user)) {
    if (err) *err += "file outside the model folder: " + path + "\n";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (err) *err += "cannot open " + path + "\n";
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Pictures inside a model go through the game's own decoder, with its size limit.
bool DecodeModelImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
  int width = 0, height = 0;
  std::string error;
  // The size is tested before the cast, since a negative int would turn into a huge size_t. The
  // pixels go directly into image->image.
  if (size <= 0 || !DecodeImage({bytes, static_cast<size_t>(size)}, width, height, image->image, error)) {
    if (err) *err += "image: " + error + "\n";
    return false;
  }
  image->width = width;
  image->height = height;
  // Describes the decoded pixels as four channels of 8 bits; ConvertImage relies on these fields
  // to check the buffer size and to step through it.
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  return true;
}

bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// The byte range an accessor reads, checked against its view and buffer with arithmetic that cannot wrap: the
// counts, offsets and strides all come from the file. False when any element would fall outside.
bool AccessorRange(const tinygltf::Accessor& a, const tinygltf::BufferView& bv, const tinygltf::Buffer& buf,
                   size_t elemSize, size_t& start, size_t& stride) {
  // A stride of 0 means that the elements are packed: three floats then step by 12 bytes.
  // Interleaved data names its own stride, such as 32, and one smaller than the element is
  // refused.
  stride = bv.byteStride ? bv.byteStride : elemSize;
  if (stride < elemSize) return false;
  size_t viewEnd = 0, accessorEnd = 0;
  if (!CheckedAdd(bv.byteOffset, bv.byteLength, viewEnd) || viewEnd > buf.data.size()) return false;
  if (!CheckedAdd(bv.byteOffset, a.byteOffset, start)) return false;
  // The accessor has to end within its view and not merely within the buffer, so it cannot run on
  // into the bytes of a neighbouring view.
  return StridedEnd(start, a.count, stride, elemSize, accessorEnd) && accessorEnd <= viewEnd;
}

// Reads accessor elements as floats (normalised integers scaled to [0,1] or [-1,1]); false if the accessor
// points past its buffer.
bool ReadFloats(const tinygltf::Model& m, int accessorIndex, int components, std::vector<float>& out) {
  if (accessorIndex < 0 || accessorIndex >= static_cast<int>(m.accessors.size())) return false;
  const tinygltf::Accessor& a = m.accessors[accessorIndex];
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
  const tinygltf::BufferView& bv = m.bufferViews[a.bufferView];
  if (bv.buffer < 0 || bv.buffer >= static_cast<int>(m.buffers.size())) return false;
  const tinygltf::Buffer& buf = m.buffers[bv.buffer];
  int compSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  int ncomp = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
  // An unknown component type has no positive size. The element type must also have exactly the
  // number of components the caller asked for, so a two-component accessor is refused as
  // positions.
  if (compSize <= 0 || ncomp != components) return false;
  size_t elemSize = static_cast<size_t>(compSize) * ncomp;
  size_t start = 0, stride = 0;
  if (!AccessorRange(a, bv, buf, elemSize, start, stride)) return false;
  out.resize(a.count * components);  // cannot overflow: a.count elements fit inside the buffer
  for (size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = buf.data.data() + start + i * stride;
    for (int c = 0; c < components; ++c) {
      const unsigned char* q = p + c * compSize;
      float v = 0;
      switch (a.componentType) {
        // Copied with memcpy because the offsets come from the file and q need not be aligned for
        // a float; the 16-bit cases do the same.
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, q, 4); break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = *q / 255.0f; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t s;
          std::memcpy(&s, q, 2);
          v = s / 65535.0f;
          break;
        }
        // Signed bytes reach down to -128, and -128 / 127 is about -1.008, so the result is
        // clamped to -1. The signed 16-bit case has the same extra value.
        case TINYGLTF_COMPONENT_TYPE_BYTE: v = std::max(static_cast<int8_t>(*q) / 127.0f, -1.0f); break;
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
          int16_t s;
          std::memcpy(&s, q, 2);
          v = std::max(s / 32767.0f, -1.0f);
          break;
        }
        // Component types without a conversion here, such as 32-bit integers, fail the read. By
        // then out has already been resized, so callers must go by the return value and not by its
        // size.
        default: return false;
      }
      out[i * components + c] = v;
    }
  }
  return true;
}

// Widens indices of 1, 2 or 4 bytes to 32 bits. The values are not compared with a vertex count
// here; ConvertMesh does that, as it knows the primitive.
bool ReadIndices(const tinygltf::Model& m, int accessorIndex, std::vector<uint32_t>& out) {
  if (accessorIndex < 0 || accessorIndex >= static_cast<int>(m.accessors.size())) return false;
  const tinygltf::Accessor& a = m.accessors[accessorIndex];
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return false;
  const tinygltf::BufferView& bv = m.bufferViews[a.bufferView];
  if (bv.buffer < 0 || bv.buffer >= static_cast<int>(m.buffers.size())) return false;
  const tinygltf::Buffer& buf = m.buffers[bv.buffer];
  int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
  if (size != 1 && size != 2 && size != 4) return false;
  size_t start = 0, stride = 0;
  if (!AccessorRange(a, bv, buf, static_cast<size_t>(size), start, stride)) return false;
  out.resize(a.count);
  for (size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = buf.data.data() + start + i * stride;
    uint32_t v = 0;
    if (size == 1) v = *p;
    else if (size == 2) {
      uint16_t s;
      std::memcpy(&s, p, 2);
      v = s;
    } else std::memcpy(&v, p, 4);
    out[i] = v;
  }
  return true;
}

std::shared_ptr<Texture2D> ConvertImage(const tinygltf::Image& img, const std::string& modelName) {
  // The buffer must hold width * height * component bytes, multiplied as size_t, before the loop
  // below indexes into it. A refused image returns null, and Convert keeps that null in its list
  // so that the image numbers still match the file.
  if (img.width <= 0 || img.height <= 0 || img.bits != 8 || img.component < 1 || img.component > 4 ||
      img.image.size() < static_cast<size_t>(img.width) * img.height * img.component) {
    Log::Warning(fmt::format("Model '{}': image '{}' has an unsupported format", modelName, img.name));
    return nullptr;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(img.width) * img.height * 4);
  for (size_t i = 0, n = static_cast<size_t>(img.width) * img.height; i < n; ++i) {
    const unsigned char* s = &img.image[i * img.component];
    uint8_t* d = &rgba[i * 4];
    // One channel is grey and two are grey with alpha, so the grey value is repeated into red,
    // green and blue. Formats without alpha become opaque.
    switch (img.component) {
      case 1: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
      case 2: d[0] = d[1] = d[2] = s[0]; d[3] = s[1]; break;
      case 3: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
      default: std::memcpy(d, s, 4); break;
    }
  }
  auto tex = std::make_shared<Texture2D>();
  tex->set_name(img.name.empty() ? img.uri : img.name);
  tex->SetPixelsTopDown(img.width, img.height, rgba);
  return tex;
}

// Unlit materials get their blending from the choice of shader. Lit ones use Standard in either
// case and are switched to blending by the queue and keyword at the end.
MaterialPtr ConvertMaterial(const tinygltf::Material& src, const tinygltf::Model& m,
                            const std::vector<std::shared_ptr<Texture2D>>& images) {
  bool unlit = src.extensions.count("KHR_materials_unlit") > 0;
  bool blend = src.alphaMode == "BLEND";
  auto mat = std::make_shared<Material>(Shader::Find(unlit ? (blend ? "Unlit/Transparent" : "Unlit/Texture")
                                                            : "Standard"));
  mat->set_name(src.name);
  const auto& pbr = src.pbrMetallicRoughness;
  if (pbr.baseColorFactor.size() == 4)
    mat->SetColor(Color(static_cast<float>(pbr.baseColorFactor[0]), static_cast<float>(pbr.baseColorFactor[1]),
                        static_cast<float>(pbr.baseColorFactor[2]), static_cast<float>(pbr.baseColorFactor[3])));
  // A material names a texture, and the texture names an image, so two indices have to be checked.
  // If either is out of range or the image was refused, the material simply has no main texture.
  int texIndex = pbr.baseColorTexture.index;
  if (texIndex >= 0 && texIndex < static_cast<int>(m.textures.size())) {
    int source = m.textures[texIndex].source;
    if (source >= 0 && source < static_cast<int>(images.size()) && images[source]) mat->SetMainTexture(images[source]);
  }
  if (src.emissiveFactor.size() == 3) {
    Color e(static_cast<float>(src.emissiveFactor[0]), static_cast<float>(src.emissiveFactor[1]),
            static_cast<float>(src.emissiveFactor[2]));
    // glTF's default emissive factor is black, so the keyword is turned on only when some channel
    // is above 0.
    if (e.r > 0 || e.g > 0 || e.b > 0) {
      mat->SetColor(MaterialProps::EmissionColor, e);
      mat->EnableKeyword(MaterialProps::EmissionKeyword);
    }
  }
  if (blend && !unlit) {
    mat->SetRenderQueue(RenderQueue::Transparent);
    mat->EnableKeyword("_ALPHABLEND_ON");
  }
  return mat;
}

// glTF is right-handed; mirroring x maps it into our left-handed frame while keeping +z forward.
Vector3 MirrorPoint(Vector3 p) { return {-p.x, p.y, p.z}; }
// Mirroring x leaves a turn about the x axis as it is and reverses turns about y and z. A quarter
// turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707), a quarter turn the other way.
Quaternion MirrorRotation(Quaternion q) { return {q.x, -q.y, -q.z, q.w}; }

// A full matrix wins over separate translation, rotation and scale. Parts that the file leaves out
// keep the values ModelNode starts with.
void SetNodeTransform(const tinygltf::Node& n, ModelNode& out) {
  if (n.matrix.size() == 16) {
    // Mirror the whole matrix (S * M * S with S = diag(-1, 1, 1)), then split it into translation, rotation
    // and scale in our frame.
    Matrix4x4 mtx;
    // glTF lists a matrix column by column, and this plain copy relies on mtx.m having the same
    // order.
    for (int i = 0; i < 16; ++i) mtx.m[i] = static_cast<float>(n.matrix[i]);
    // S * M * S flips the sign of entries with exactly one of row and column equal to 0. The x
    // translation at (0, 3) is negated, while (0, 0) is flipped twice and stays.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if ((r == 0) != (c == 0)) mtx.at(r, c) = -mtx.at(r, c);
    Vector3 c0{mtx.at(0, 0), mtx.at(1, 0), mtx.at(2, 0)}, c1{mtx.at(0, 1), mtx.at(1, 1), mtx.at(2, 1)},
        c2{mtx.at(0, 2), mtx.at(1, 2), mtx.at(2, 2)};
    Vector3 s{c0.magnitude(), c1.magnitude(), c2.magnitude()};
    // Column lengths are never negative, so a reflection would be lost; the triple product reveals
    // it and the sign goes to x. A diagonal of (-2, 1, 1) gives lengths (2, 1, 1) and then scale
    // (-2, 1, 1). The rotation below is built from c1 and c2 only, so x is free to carry the sign.
    if (Vector3::Dot(Vector3::Cross(c0, c1), c2) < 0) s.x = -s.x;
    out.position = {mtx.at(0, 3), mtx.at(1, 3), mtx.at(2, 3)};
    // A column of length 0 has no direction, so a default axis replaces it instead of a division
    // by zero.
    out.rotation = Quaternion::LookRotation(s.z != 0 ? c2 / s.z : Vector3::forward(),
                                            s.y != 0 ? c1 / s.y : Vector3::up());
    out.scale = s;
    return;
  }
  if (n.translation.size() == 3)
    out.position = MirrorPoint({static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                static_cast<float>(n.translation[2])});
  if (n.rotation.size() == 4)
    out.rotation = MirrorRotation({static_cast<float>(n.rotation[0]), static_cast<float>(n.rotation[1]),
                                   static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3])})
                       .normalized();
  // Scale is copied without mirroring, because the two sign flips cancel on the diagonal.
  if (n.scale.size() == 3)
    out.scale = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2])};
}

// Joins the primitives into one vertex list with one submesh each. materials gets one entry per
// submesh, so a skipped primitive must add to neither. The scratch vector f is reused for every
// attribute, so what is needed from it has to be taken out before the next read.
bool ConvertMesh(const tinygltf::Model& m, const tinygltf::Mesh& src, const std::string& modelName, Mesh& mesh,
                 std::vector<int>& materials) {
  std::vector<Vector3> pos, nrm;
  std::vector<Vector2> uv;
  std::vector<std::vector<uint32_t>> subs;
  std::vector<float> f;
  for (const tinygltf::Primitive& p : src.primitives) {
    // A mode of -1 is one the file did not set, and glTF's default is triangles.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
      Log::Warning(fmt::format("Model '{}': mesh '{}' has a non-triangle primitive, skipped", modelName, src.name));
      continue;
    }
    auto itPos = p.attributes.find("POSITION");
    if (itPos == p.attributes.end() || !ReadFloats(m, itPos->second, 3, f)) {
      Log::Error(fmt::format("Model '{}': mesh '{}' has unreadable positions", modelName, src.name));
      return false;
    }
    // Must be taken before this primitive's points are added. After a first primitive of 24
    // vertices, base is 24 and the second one's index 3 becomes 27.
    uint32_t base = static_cast<uint32_t>(pos.size());
    size_t count = f.size() / 3;
    for (size_t i = 0; i < count; ++i) pos.push_back(MirrorPoint({f[i * 3], f[i * 3 + 1], f[i * 3 + 2]}));
    auto itN = p.attributes.find("NORMAL");
    // Normals whose number differs from the positions count as missing. Both branches below leave
    // nrm as long as pos, which later primitives depend on since they share one numbering.
    bool hasNormals = itN != p.attributes.end() && ReadFloats(m, itN->second, 3, f) && f.size() == count * 3;
    if (hasNormals)
      for (size_t i = 0; i < count; ++i) nrm.push_back(MirrorPoint({f[i * 3], f[i * 3 + 1], f[i * 3 + 2]}));
    else
      nrm.resize(pos.size());
    auto itT = p.attributes.find("TEXCOORD_0");
    if (itT != p.attributes.end() && ReadFloats(m, itT->second, 2, f) && f.size() == count * 2) {
      // glTF puts v = 0 at the top of the image; ours is at the bottom.
      for (size_t i = 0; i < count; ++i) uv.push_back({f[i * 2], 1.0f - f[i * 2 + 1]});
    } else {
      uv.resize(pos.size());
    }
    std::vector<uint32_t> idx;
    if (p.indices >= 0) {
      if (!ReadIndices(m, p.indices, idx)) {
        Log::Error(fmt::format("Model '{}': mesh '{}' has unreadable indices", modelName, src.name));
        return false;
      }
    } else {
      idx.resize(count);
      for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint32_t>(i);
    }
    // Drops an incomplete last triangle, so 8 indices become 6 and the loops below can always take
    // three at a time.
    idx.resize(idx.size() / 3 * 3);
    for (size_t t = 0; t < idx.size(); t += 3) {
      for (size_t k = 0; k < 3; ++k) {
        // Compared with this primitive's own vertex count and before base is added, since the
        // file's indices are local to the primitive.
        if (idx[t + k] >= count) {
          Log::Error(fmt::format("Model '{}': mesh '{}' has an index past its vertices", modelName, src.name));
          return false;
        }
        idx[t + k] += base;
      }
      // The mirror turned the winding around; swap two corners to turn it back.
      std::swap(idx[t + 1], idx[t + 2]);
    }
    if (!hasNormals) {
      // Smooth normals from this primitive's own faces (after the winding fix, so they point outward).
      for (size_t t = 0; t < idx.size(); t += 3) {
        uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
        // The cross product is left at its full length, twice the triangle's area, so large faces
        // weigh more in the sum at a shared vertex.
        Vector3 face = Vector3::Cross(pos[b] - pos[a], pos[c] - pos[a]);
        nrm[a] += face;
        nrm[b] += face;
        nrm[c] += face;
      }
      // Starts at base so that normals of earlier primitives are left alone.
      for (size_t i = base; i < nrm.size(); ++i) nrm[i] = nrm[i].normalized();
    }
    subs.push_back(std::move(idx));
    materials.push_back(p.material);
  }
  mesh.set_name(src.name);
  mesh.SetVertices(std::move(pos));
  mesh.SetNormals(std::move(nrm));
  mesh.SetUVs(std::move(uv));
  mesh.SetSubMeshCount(static_cast<int>(subs.size()));
  for (size_t s = 0; s < subs.size(); ++s) mesh.SetTriangles(subs[s], static_cast<int>(s));
  return true;
}

std::shared_ptr<ModelData> Convert(const tinygltf::Model& m, const std::string& name) {
  auto out = std::make_shared<ModelData>();
  out->name = name;
  std::vector<std::shared_ptr<Texture2D>> images;
  // Refused images stay in this list as null, because materials look them up by the file's
  // numbering; out->textures gets only the usable ones.
  for (const tinygltf::Image& img : m.images) images.push_back(ConvertImage(img, name));
  for (auto& t : images)
    if (t) out->textures.push_back(t);
  for (const tinygltf::Material& mat : m.materials) out->materials.push_back(ConvertMaterial(mat, m, images));
  for (const tinygltf::Mesh& src : m.meshes) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<int> mats;
    // One failed mesh ends the whole conversion. Since none is skipped, the mesh numbers that
    // nodes use remain valid for out->meshes.
    if (!ConvertMesh(m, src, name, *mesh, mats)) return nullptr;
    // Material numbers past the list become -1, the same value a primitive without a material has.
    for (int& i : mats)
      if (i >= static_cast<int>(out->materials.size())) i = -1;
    out->meshes.push_back(mesh);
    out->meshMaterials.push_back(std::move(mats));
  }
  int nodeCount = static_cast<int>(m.nodes.size());
  out->nodes.resize(nodeCount);
  std::vector<int> parents(nodeCount, -1);
  for (int i = 0; i < nodeCount; ++i) {
    const tinygltf::Node& n = m.nodes[i];
    ModelNode& node = out->nodes[i];
    node.name = n.name.empty() ? fmt::format("node{}", i) : n.name;
    SetNodeTransform(n, node);
    node.mesh = n.mesh >= 0 && n.mesh < static_cast<int>(out->meshes.size()) ? n.mesh : -1;
    for (int c : n.children) {
      // A child listed twice, or a cycle, would make the tree a graph; keep the first parent only.
      if (c < 0 || c >= nodeCount || c == i || parents[c] != -1) {
        Log::Warning(fmt::format("Model '{}': node '{}' has a bad child {}", name, node.name, c));
        continue;
      }
      parents[c] = i;
      node.children.push_back(c);
    }
  }
  // Reject cycles: walking up from any node must reach a root within nodeCount steps.
  for (int i = 0; i < nodeCount; ++i) {
    // The single-parent rule still lets a closed ring through, where no node is a root. With two
    // nodes that are each other's parent, the third step exceeds nodeCount 2 and the model is
    // refused; a proper chain takes at most nodeCount - 1 steps.
    int steps = 0;
    for (int p = parents[i]; p != -1; p = parents[p])
      if (++steps > nodeCount) {
        Log::Error(fmt::format("Model '{}': its node tree has a cycle", name));
        return nullptr;
      }
  }
  // Without a default scene the first one is used. A node listed by the scene becomes a root only
  // if it has no parent, so it cannot appear in the tree twice; without scenes, all parentless
  // nodes are roots.
  int sceneIndex = m.defaultScene >= 0 ? m.defaultScene : 0;
  if (sceneIndex < static_cast<int>(m.scenes.size())) {
    for (int r : m.scenes[sceneIndex].nodes)
      if (r >= 0 && r < nodeCount && parents[r] == -1) out->roots.push_back(r);
  } else {
    for (int i = 0; i < nodeCount; ++i)
      if (parents[i] == -1) out->roots.push_back(i);
  }
  return out;
}

}  // namespace

namespace GltfLoader {

std::shared_ptr<ModelData> LoadMemory(std::span<const uint8_t> bytes, const std::string& baseDir,
                                      const std::string& name) {
  // Keeps the size within the range of the unsigned int that tinygltf takes, so the casts below
  // lose nothing.
  if (bytes.empty() || bytes.size() > 0x7fffffffu) {
    Log::Error(fmt::format("Model '{}': no data", name));
    return nullptr;
  }
  FsGuard guard;
  std::error_code ec;
  // Without a folder, references resolve against the current directory. guard is passed by address
  // to the callbacks and so must live until the load has finished.
  guard.base = fs::weakly_canonical(baseDir.empty() ? fs::current_path(ec) : fs::path(baseDir), ec);
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({GuardedExists, GuardedExpand, GuardedRead, RefuseWrite, &guard});
  loader.SetImageLoader(&DecodeModelImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  // Binary glTF begins with these four bytes; anything else is parsed as JSON text. The length is
  // tested first so the comparison does not read past a shorter input.
  bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                                 static_cast<unsigned int>(bytes.size()), guard.base.string())
                   : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<unsigned int>(bytes.size()), guard.base.string());
  if (!warn.empty()) Log::Warning(fmt::format("Model '{}': {}", name, warn));
  if (!ok) {
    Log::Error(fmt::format("Model '{}' failed to load: {}", name, err));
    return nullptr;
  }
  return Convert(model, name);
}

std::shared_ptr<ModelData> LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Model file not found: {}", path));
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::path p(path);
  // The file's folder becomes the limit for its references and its stem the model's name:
  // models/car.glb gives "models" and "car". An empty file is reported by LoadMemory as having no
  // data.
  return LoadMemory(bytes, p.parent_path().string(), p.stem().string());
}

}  // namespace GltfLoader

}  // namespace sky
