/*
 * Builds a small glTF scene in memory, a root with an arm and a leg below it, adds the caller's
 * animations and writes the result as text or binary. All key times and values go into one shared
 * buffer: AddAccessor appends the floats, describes them with a view and an accessor, and returns
 * the accessor's index. WriteTestModel stores two such indices in a sampler per track and ties it
 * to a node through a channel. The buffer has to exist before the first track is added.
 */
#include "tests/anim/GltfTestModel.h"

#include <tiny_gltf.h>

#include <cstring>

namespace sky::test {
namespace {

int AddAccessor(tinygltf::Model& m, const std::vector<float>& data, int type) {
  tinygltf::Buffer& buffer = m.buffers[0];
  const size_t offset = buffer.data.size();
  buffer.data.resize(offset + data.size() * sizeof(float));
  std::memcpy(buffer.data.data() + offset, data.data(), data.size() * sizeof(float));
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = offset;
  view.byteLength = data.size() * sizeof(float);
  m.bufferViews.push_back(view);
  tinygltf::Accessor acc;
  acc.bufferView = int(m.bufferViews.size() - 1);
  acc.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
  acc.type = type;
  const int n = tinygltf::GetNumComponentsInType(uint32_t(type));
  // Six floats read as VEC3 make 2 elements; an incomplete last element would be dropped from the
  // count.
  acc.count = data.size() / size_t(n);
  // glTF asks for minimum and maximum on key times. Taking the first and last value is right only
  // if the times ascend.
  if (type == TINYGLTF_TYPE_SCALAR && !data.empty()) {
    acc.minValues = {double(data.front())};
    acc.maxValues = {double(data.back())};
  }
  m.accessors.push_back(acc);
  return int(m.accessors.size() - 1);
}

}  // namespace

bool WriteTestModel(const std::string& path, const std::vector<TestAnimation>& animations, bool binary) {
  tinygltf::Model m;
  m.asset.version = "2.0";
  m.buffers.resize(1);
  tinygltf::Node root, arm, leg;
  root.name = "Root";
  root.children = {kArm, kLeg};
  arm.name = "Arm";
  leg.name = "Leg";
  // The order must agree with kRoot, kArm and kLeg, which are used as indices into this list.
  m.nodes = {root, arm, leg};
  tinygltf::Scene scene;
  scene.nodes = {kRoot};
  m.scenes.push_back(scene);
  m.defaultScene = 0;
  for (const TestAnimation& a : animations) {
    tinygltf::Animation anim;
    anim.name = a.name;
    // A negative value writes no extras at all, 1 writes true, and any other value writes false.
    if (a.loopExtra >= 0) {
      tinygltf::Value::Object extras;
      extras["loop"] = tinygltf::Value(a.loopExtra == 1);
      anim.extras = tinygltf::Value(extras);
    }
    for (const TestTrack& t : a.tracks) {
      tinygltf::AnimationSampler sampler;
      sampler.input = AddAccessor(m, t.times, TINYGLTF_TYPE_SCALAR);
      // Every track except rotation is stored as VEC3, so even "weights" needs three floats per
      // key.
      sampler.output = AddAccessor(m, t.values, t.path == "rotation" ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3);
      sampler.interpolation = t.interpolation;
      anim.samplers.push_back(sampler);
      tinygltf::AnimationChannel channel;
      channel.sampler = int(anim.samplers.size() - 1);
      channel.target_node = t.node;
      channel.target_path = t.path;
      anim.channels.push_back(channel);
    }
    m.animations.push_back(anim);
  }
  tinygltf::TinyGLTF writer;
  // The buffer is embedded in the output, so a model is a single file in both forms.
  return writer.WriteGltfSceneToFile(&m, path, false, true, true, binary);
}

}  // namespace sky::test
