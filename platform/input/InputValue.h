// The value a control, binding or action carries. One small tagged POD for every kind (float, 2-vector, 3-vector,
// rotation), so the action state can store, compare and hand out values without knowing their type.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"

namespace sky {

enum class InputValueType : uint8_t { Float = 0, Vector2 = 1, Vector3 = 2, Quaternion = 3 };

const char* InputValueTypeName(InputValueType type);

struct InputValue {
  InputValueType type = InputValueType::Float;
  float v[4] = {0, 0, 0, 0};

  static InputValue Default(InputValueType type);
  static InputValue Of(float f);
  static InputValue Of(Vector2 value);
  static InputValue Of(Vector3 value);
  static InputValue Of(Quaternion value);

  // How far the value is from rest: |f| or the vector length; a rotation counts as 1 unless it is the identity.
  float Magnitude() const;
  bool IsDefault() const;

  // Exact reads: a type that does not match gives false and leaves `out` alone.
  bool TryGet(float& out) const;
  bool TryGet(int& out) const;
  bool TryGet(Vector2& out) const;
  bool TryGet(Vector3& out) const;
  bool TryGet(Quaternion& out) const;

  friend bool operator==(const InputValue& a, const InputValue& b) {
    return a.type == b.type && a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2] && a.v[3] == b.v[3];
  }
  friend bool operator!=(const InputValue& a, const InputValue& b) { return !(a == b); }
};

// The value type a caller asks for, for error messages.
template <class T>
constexpr InputValueType InputValueTypeOf();
template <>
constexpr InputValueType InputValueTypeOf<float>() { return InputValueType::Float; }
template <>
constexpr InputValueType InputValueTypeOf<int>() { return InputValueType::Float; }
template <>
constexpr InputValueType InputValueTypeOf<Vector2>() { return InputValueType::Vector2; }
template <>
constexpr InputValueType InputValueTypeOf<Vector3>() { return InputValueType::Vector3; }
template <>
constexpr InputValueType InputValueTypeOf<Quaternion>() { return InputValueType::Quaternion; }

}  // namespace sky
