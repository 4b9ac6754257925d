// Writes small animated glTF models for the tests: a node tree Root/{Arm, Leg} and the animations asked for.
#pragma once

#include <string>
#include <vector>

namespace sky::test {

enum TestNode { kRoot = 0, kArm = 1, kLeg = 2 };

struct TestTrack {
  int node = kArm;
  std::string path = "translation";  // glTF target path
  std::string interpolation = "LINEAR";
  std::vector<float> times;
  std::vector<float> values;
};

struct TestAnimation {
  std::string name;
  std::vector<TestTrack> tracks;
  int loopExtra = -1;  // -1 writes no extras, 0/1 writes extras.loop
};

// .glb when `binary`, else .gltf with its buffer embedded as a data URI.
bool WriteTestModel(const std::string& path, const std::vector<TestAnimation>& animations, bool binary);

}  // namespace sky::test
