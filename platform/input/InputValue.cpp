/*
 * Builds, measures and reads back tagged values. The factories start from a zeroed value and fill
 * only the slots their type uses; equality compares all four slots, so the unused ones must stay
 * zero. Default defines rest for each type, and IsDefault is a comparison against it.
 */
#include "platform/input/InputValue.h"

#include <cmath>

namespace sky {

const char* InputValueTypeName(InputValueType type) {
  switch (type) {
    case InputValueType::Float: return "float";
    case InputValueType::Vector2: return "Vector2";
    case InputValueType::Vector3: return "Vector3";
    case InputValueType::Quaternion: return "Quaternion";
  }
  return "?";
}

InputValue InputValue::Default(InputValueType type) {
  InputValue value;
  value.type = type;
  // The identity rotation has w = 1; four zeros would not be a rotation at all.
  if (type == InputValueType::Quaternion) value.v[3] = 1.0f;
  return value;
}

InputValue InputValue::Of(float f) {
  // The type is left alone because a new value is already a Float.
  InputValue value;
  value.v[0] = f;
  return value;
}

InputValue InputValue::Of(Vector2 vec) {
  InputValue value;
  value.type = InputValueType::Vector2;
  value.v[0] = vec.x;
  value.v[1] = vec.y;
  return value;
}

InputValue InputValue::Of(Vector3 vec) {
  InputValue value;
  value.type = InputValueType::Vector3;
  value.v[0] = vec.x;
  value.v[1] = vec.y;
  value.v[2] = vec.z;
  return value;
}

InputValue InputValue::Of(Quaternion q) {
  InputValue value;
  value.type = InputValueType::Quaternion;
  value.v[0] = q.x;
  value.v[1] = q.y;
  value.v[2] = q.z;
  value.v[3] = q.w;
  return value;
}

float InputValue::Magnitude() const {
  switch (type) {
    case InputValueType::Float: return std::fabs(v[0]);
    case InputValueType::Vector2: return std::sqrt(v[0] * v[0] + v[1] * v[1]);
    case InputValueType::Vector3: return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The comparison is exact, so a rotation even slightly off the identity counts as a full 1.
    case InputValueType::Quaternion: return IsDefault() ? 0.0f : 1.0f;
  }
  // Reached only when the tag holds a number outside the enum.
  return 0.0f;
}

bool InputValue::IsDefault() const { return *this == Default(type); }

bool InputValue::TryGet(float& out) const {
  if (type != InputValueType::Float) return false;
  out = v[0];
  return true;
}

bool InputValue::TryGet(int& out) const {
  if (type != InputValueType::Float) return false;
  // Rounds to the nearest integer, halves away from zero: 2.5 reads as 3, -2.5 as -3 and 0.4 as 0.
  out = static_cast<int>(std::lround(v[0]));
  return true;
}

bool InputValue::TryGet(Vector2& out) const {
  if (type != InputValueType::Vector2) return false;
  out = {v[0], v[1]};
  return true;
}

bool InputValue::TryGet(Vector3& out) const {
  if (type != InputValueType::Vector3) return false;
  out = {v[0], v[1], v[2]};
  return true;
}

bool InputValue::TryGet(Quaternion& out) const {
  if (type != InputValueType::Quaternion) return false;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace sky
