// glTF models are converted into our left-handed frame: these tests build a small model in memory and check that
// the mirror keeps shapes, winding, node placement, UVs and materials consistent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/render/ModelData.h"

namespace sky {
namespace {

// Turns three bytes into four characters of six bits each and pads the tail with '='. A single
// byte 0x4D gives the values 19 and 16, so "TQ==". Empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as a sum because size() - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
    for (int k = 3; k >= 0; --k) out += t[(v >> (k * 6)) & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t v = in[i] << 16;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    // Sixteen bits fill three characters, the last one completed with two zero bits.
    uint32_t v = (in[i] << 16) | (in[i + 1] << 8);
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Copies the raw bytes, so T must be trivially copyable. The bytes keep the order of the host, and
// glTF expects little-endian data.
template <typename T>
void Append(std::vector<uint8_t>& buf, const std::vector<T>& v) {
  size_t at = buf.size();
  buf.resize(at + v.size() * sizeof(T));
  std::memcpy(buf.data() + at, v.data(), v.size() * sizeof(T));
}

// Root (translated, turned 90 degrees about y) -> Child (scaled 2, with a mesh of a quad and a triangle), and a
// third node carrying the root's transform as a matrix.
struct Fixture {
  std::string json;
  // The JSON below spells out this translation and the child's scale as literals, so a change here
  // has to be made there too; the rotation is inserted from rootR.
  Vector3 rootT{1, 2, 3};
  Quaternion rootR = Quaternion::AngleAxis(90, Vector3::up());
  Vector3 childS{2, 2, 2};
  std::vector<float> quadPos = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

  // Without an argument the buffer is embedded as a data URI, so the model needs no other file.
  // With one, the JSON names that file and the test has to write `binary` to it.
  Fixture(std::string bufferUri = "") {
    std::vector<uint8_t> bin;
    // The order and sizes of these blocks must match the byteOffset and byteLength values of the
    // bufferViews in the JSON.
    Append(bin, quadPos);                                                   // 0: 48 bytes
    Append(bin, std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});    // 48: normals
    Append(bin, std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1});                // 96: uvs (32)
    Append(bin, std::vector<uint32_t>{0, 1, 2, 0, 2, 3});                   // 128: 24
    Append(bin, std::vector<float>{2, 0, 0, 3, 0, 0, 2, 1, 0});             // 152: 36
    // Four indices take 8 bytes, but the view covers only 6: the last one is padding that brings
    // the buffer to 196 bytes.
    Append(bin, std::vector<uint16_t>{0, 1, 2, 0});                         // 188: 6 (+2 pad)
    Texture2D img(2, 2, Color::black());
    // Texture rows count from the bottom, so y = 1 is the upper row of this 2x2 image.
    img.SetPixel(0, 1, Color::white());  // top-left
    std::vector<uint8_t> png;
    img.EncodeToPNG(png);
    Matrix4x4 m = Matrix4x4::TRS(rootT, rootR, Vector3::one());
    std::string matrix;
    // glTF lists a matrix column by column, so this loop relies on m.m being stored in the same
    // order.
    for (int i = 0; i < 16; ++i) matrix += (i ? "," : "") + std::to_string(m.m[i]);
    std::string uri = bufferUri.empty() ? "data:application/octet-stream;base64," + Base64(bin) : bufferUri;
    // A turn about y has no x or z part, so only y and w are filled in. std::to_string rounds to
    // six decimals. The two primitives differ on purpose: the first has normals, UVs and 32-bit
    // indices, the second only positions and 16-bit indices.
    json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,2]}],
      "nodes":[{"name":"Root","translation":[1,2,3],"rotation":[0,)" +
           std::to_string(rootR.y) + ",0," + std::to_string(rootR.w) + R"(],"children":[1]},
               {"name":"Child","mesh":0,"scale":[2,2,2]},
               {"name":"MatrixNode","matrix":[)" + matrix + R"(]}],
      "meshes":[{"name":"Parts","primitives":[
        {"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2},"indices":3,"material":0},
        {"attributes":{"POSITION":4},"indices":5,"material":1}]}],
      "materials":[{"name":"Red","pbrMetallicRoughness":{"baseColorFactor":[1,0,0,1],"baseColorTexture":{"index":0}}},
                   {"name":"Glow","emissiveFactor":[0,1,0.5]}],
      "textures":[{"source":0}],
      "images":[{"uri":"data:image/png;base64,)" + Base64(png) + R"("}],
      "buffers":[{"byteLength":)" + std::to_string(bin.size()) + R"(,"uri":")" + uri + R"("}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":48},
                     {"buffer":0,"byteOffset":96,"byteLength":32},{"buffer":0,"byteOffset":128,"byteLength":24},
                     {"buffer":0,"byteOffset":152,"byteLength":36},{"buffer":0,"byteOffset":188,"byteLength":6}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},
                   {"bufferView":1,"componentType":5126,"count":4,"type":"VEC3"},
                   {"bufferView":2,"componentType":5126,"count":4,"type":"VEC2"},
                   {"bufferView":3,"componentType":5125,"count":6,"type":"SCALAR"},
                   {"bufferView":4,"componentType":5126,"count":3,"type":"VEC3","min":[2,0,0],"max":[3,1,0]},
                   {"bufferView":5,"componentType":5123,"count":3,"type":"SCALAR"}]})";
    binary = bin;
  }
  std::vector<uint8_t> binary;

  std::vector<uint8_t> Bytes() const { return {json.begin(), json.end()}; }
  // The same model as a .glb holding only its JSON chunk.
  std::vector<uint8_t> Glb() const {
    // Chunks of a .glb are aligned to four bytes, and a JSON chunk is padded with spaces, which a
    // parser skips. The padding comes before the lengths are written because both include it.
    std::string j = json;
    while (j.size() % 4) j += ' ';
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) { Append(out, std::vector<uint32_t>{v}); };
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32(2);
    // The total covers the 12-byte file header, the 8-byte chunk header and the text: 2000 bytes
    // of JSON would give 2020.
    u32(static_cast<uint32_t>(12 + 8 + j.size()));
    u32(static_cast<uint32_t>(j.size()));
    u32(0x4E4F534A);
    out.insert(out.end(), j.begin(), j.end());
    return out;
  }
};

// Negating x switches between right-handed and left-handed axes; doing it twice gives the point
// back.
Vector3 Mirror(Vector3 p) { return {-p.x, p.y, p.z}; }

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Gltf, MeshesAreMirroredIntoOurFrameWithTheirWindingAndUvs) {
  Fixture f;
  auto model = GltfLoader::LoadMemory(f.Bytes(), "", "parts");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->meshes.size(), 1u);
  const Mesh& mesh = *model->meshes[0];
  ASSERT_EQ(mesh.subMeshCount(), 2);
  EXPECT_EQ(mesh.GetTriangles(0).size(), 6u);
  EXPECT_EQ(mesh.GetTriangles(1).size(), 3u);
  // The source spans x from 0 to 3 over both primitives, so the mirror gives -3 to 0. The child's
  // scale of 2 stays on its node and is not baked into the vertices.
  ExpectNear(mesh.bounds().min(), {-3, 0, 0});
  ExpectNear(mesh.bounds().max(), {0, 1, 0});
  // Faces keep pointing along their normals after the mirror.
  const auto& v = mesh.vertices();
  auto tri = mesh.GetTriangles(0);
  // A mirror alone turns faces over: the first triangle's cross product would go from +z to -z
  // while its normal stays at +z. The product is positive only if the index order was reversed as
  // well.
  for (size_t t = 0; t < tri.size(); t += 3) {
    Vector3 face = Vector3::Cross(v[tri[t + 1]] - v[tri[t]], v[tri[t + 2]] - v[tri[t]]);
    EXPECT_GT(Vector3::Dot(face, mesh.normals()[tri[t]]), 0);
  }
  // glTF's v runs down the image; ours runs up.
  EXPECT_EQ(mesh.uv()[1], Vector2(1, 1));
  // Vertex 2 has v = 1 in the file, so 1 - 1 gives 0; vertex 1 has v = 0 and gives 1.
  EXPECT_EQ(mesh.uv()[2], Vector2(1, 0));
  // The second primitive has no normals: they are computed and face along the winding.
  auto tri1 = mesh.GetTriangles(1);
  Vector3 face1 = Vector3::Cross(v[tri1[1]] - v[tri1[0]], v[tri1[2]] - v[tri1[0]]);
  EXPECT_GT(Vector3::Dot(face1, mesh.normals()[tri1[0]]), 0);
}

TEST(Gltf, NodeTreeAndTransformsMatchTheMirroredSource) {
  Fixture f;
  auto model = GltfLoader::LoadMemory(f.Bytes(), "", "parts");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->nodes.size(), 3u);
  // Roots are the nodes that the scene lists. Node 1 is missing here because it is reached through
  // its parent's children.
  EXPECT_EQ(model->roots, (std::vector<int>{0, 2}));
  const ModelNode& root = model->nodes[0];
  ASSERT_EQ(root.children, std::vector<int>{1});
  const ModelNode& child = model->nodes[1];
  EXPECT_EQ(root.name, "Root");
  EXPECT_EQ(child.mesh, 0);
  // -1 marks a node without a mesh, as 0 is a valid mesh index.
  EXPECT_EQ(root.mesh, -1);

  // A vertex placed through our converted hierarchy lands on the mirror of where glTF puts it.
  Matrix4x4 src = Matrix4x4::TRS(f.rootT, f.rootR, Vector3::one()) * Matrix4x4::TRS({}, {}, f.childS);
  // The parent stands on the left, so the child's transform is applied to a point first.
  Matrix4x4 ours = Matrix4x4::TRS(root.position, root.rotation, root.scale) *
                   Matrix4x4::TRS(child.position, child.rotation, child.scale);
  for (int i = 0; i < 4; ++i) {
    Vector3 p{f.quadPos[i * 3], f.quadPos[i * 3 + 1], f.quadPos[i * 3 + 2]};
    // For p = (1,0,0) the source scales to (2,0,0), turns to (0,0,-2) and moves to (1,2,1), which
    // mirrors to (-1,2,1). Our side starts from the mirrored point and must arrive at the same
    // place.
    ExpectNear(ours.MultiplyPoint3x4(Mirror(p)), Mirror(src.MultiplyPoint3x4(p)));
  }
  // A node given as a matrix converts to the same placement as the same transform given as TRS.
  const ModelNode& mn = model->nodes[2];
  ExpectNear(mn.position, root.position);
  EXPECT_EQ(mn.rotation, root.rotation);
  // The mirror has to go into the position, rotation and vertices; a negative scale here would
  // turn the mesh over a second time.
  ExpectNear(mn.scale, Vector3::one());
}

TEST(Gltf, MaterialsCarryBaseColourTextureAndEmission) {
  Fixture f;
  auto model = GltfLoader::LoadMemory(f.Glb(), "", "parts");  // the binary container reads the same
  ASSERT_TRUE(model);
  ASSERT_EQ(model->materials.size(), 2u);
  // One material index per submesh, in the order of the primitives.
  EXPECT_EQ(model->meshMaterials[0], (std::vector<int>{0, 1}));
  const Material& red = *model->materials[0];
  EXPECT_EQ(red.name(), "Red");
  EXPECT_EQ(red.color(), Color::red());
  auto tex = std::dynamic_pointer_cast<Texture2D>(red.mainTexture());
  ASSERT_TRUE(tex);
  ASSERT_EQ(tex->width(), 2);
  // The image's top-left pixel is where our UV (0, 1) samples.
  EXPECT_EQ(tex->GetPixel(0, 1), Color::white());
  // This pixel is below the white one; an image loaded upside down would swap the two.
  EXPECT_EQ(tex->GetPixel(0, 0), Color::black());
  const Material& glow = *model->materials[1];
  EXPECT_EQ(glow.GetColor("EmissionColor"), Color(0, 1, 0.5f));
  // The file has no keywords, so the loader has to switch this one on when it finds an emissive
  // factor.
  EXPECT_TRUE(glow.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(glow.emission(), Color(0, 1, 0.5f));
}

TEST(Gltf, BrokenInputFailsWithAReason) {
  Fixture f;
  std::vector<uint8_t> glb = f.Glb();
  // The header still states the full length, so the data ends before the size it promises.
  std::vector<uint8_t> truncated(glb.begin(), glb.begin() + glb.size() / 2);
  std::string garbage = "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"truncated glb", truncated},
      {"cut-off json", {garbage.begin(), garbage.end()}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case, so an error logged by one cannot satisfy the check of the
    // next.
    LogCapture log;
    EXPECT_FALSE(GltfLoader::LoadMemory(c.bytes, "", "broken")) << c.what;
    EXPECT_GE(log.CountLevel(LogLevel::Error), 1) << c.what;
  }
  LogCapture log;
  EXPECT_FALSE(GltfLoader::LoadFile("/nonexistent/model.glb"));
  EXPECT_TRUE(log.Contains("Model file not found: /nonexistent/model.glb"));
}

// Counts and offsets from a downloaded model are checked with arithmetic that cannot wrap: a count chosen so that
// count * stride overflows used to pass the bounds test and then abort the program in the allocation.
TEST(Gltf, HugeCountsAndOffsetsAreRefusedWithoutAllocating) {
  // This is 2^62 + 1. With the 12 bytes of a position, 2^62 * 12 is three times 2^64 and wraps to
  // 0; with the 4 bytes of an index, 2^62 * 4 is exactly 2^64 and wraps as well.
  const std::string wraps = "4611686018427387905";  // (count - 1) * 12 wraps to 0 in 64 bits
  struct Case {
    const char* what;
    std::string from, to;
  };
  // The view offset is 2^64 - 16: adding the length of 24 wraps to 8, which looks as if it lay
  // inside the buffer. The view length is the largest 64-bit value.
  const Case cases[] = {
      {"position count", R"("count":4,"type":"VEC3","min":[0,0,0])", R"("count":)" + wraps + R"(,"type":"VEC3","min":[0,0,0])"},
      {"index count", R"("count":6,"type":"SCALAR")", R"("count":)" + wraps + R"(,"type":"SCALAR")"},
      {"view offset", R"("byteOffset":128,"byteLength":24)", R"("byteOffset":18446744073709551600,"byteLength":24)"},
      {"view length", R"("byteOffset":0,"byteLength":48)", R"("byteOffset":0,"byteLength":18446744073709551615)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    size_t at = f.json.find(c.from);
    // If the fixture's JSON is reworded, the case stops here instead of loading an unchanged
    // model.
    ASSERT_NE(at, std::string::npos);
    f.json.replace(at, c.from.size(), c.to);
    LogCapture log;
    std::shared_ptr<ModelData> model;
    EXPECT_NO_THROW(model = GltfLoader::LoadMemory(f.Bytes(), "", "hostile"));
    // An error or a warning will do: the test asks for a report and no exception, not for a null
    // model.
    EXPECT_GE(log.CountLevel(LogLevel::Error) + log.CountLevel(LogLevel::Warning), 1);
  }
}

TEST(Gltf, ExternalFilesResolveInsideTheModelFolderOnly) {
  namespace fs = std::filesystem;
  // The process id keeps test runs that overlap out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("sky-gltf-" + std::to_string(::getpid()));
  fs::create_directories(dir / "model");
  Fixture probe;
  auto write = [](const fs::path& p, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // loader opens it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  write(dir / "model" / "parts.bin", probe.binary);
  // The same bytes as parts.bin, and the file exists, so a refusal can only come from where it
  // lies.
  write(dir / "outside.bin", probe.binary);

  Fixture inside("parts.bin");
  write(dir / "model" / "parts.gltf", inside.Bytes());
  EXPECT_TRUE(GltfLoader::LoadFile((dir / "model" / "parts.gltf").string()));

  Fixture escaping("../outside.bin");
  write(dir / "model" / "escape.gltf", escaping.Bytes());
  LogCapture log;
  EXPECT_FALSE(GltfLoader::LoadFile((dir / "model" / "escape.gltf").string()));
  EXPECT_TRUE(log.Contains("outside the model folder"));
  // The checks above are EXPECTs, which do not return on failure, so the folder is still removed.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sky
