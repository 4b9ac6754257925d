// How the animation and particle settings read from scene and prefab files: a random range as a number,
// [min, max] or {"min", "max"}; a gradient as colour and alpha keys; a curve as [time, value] pairs; and the
// enumerations by name ("Cone", "World") or by number.
#pragma once

#include <span>
#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/anim/Gradient.h"
#include "platform/anim/ParticleSimulation.h"
#include "platform/core/Fields.h"

namespace sky {

template <>
struct FieldCodec<ParticleRange> {
  static constexpr const char* Name = "range";
  static void Read(ParticleRange& f, const Json& j, ReadContext& ctx);
  static void Write(const ParticleRange& f, Json& j, WriteContext&);
};

// {"colorKeys": [{"color": "#FFFFFF", "time": 0}, ...], "alphaKeys": [{"alpha": 1, "time": 0}, ...]}
template <>
struct FieldCodec<Gradient> {
  static constexpr const char* Name = "gradient";
  static void Read(Gradient& f, const Json& j, ReadContext& ctx);
  static void Write(const Gradient& f, Json& j, WriteContext&);
};

// [[0, 1], [1, 0]]: value 1 at birth, 0 at death.
template <>
struct FieldCodec<LinearCurve> {
  static constexpr const char* Name = "curve";
  static void Read(LinearCurve& f, const Json& j, ReadContext& ctx);
  static void Write(const LinearCurve& f, Json& j, WriteContext&);
};

struct EnumName {
  const char* name;
  int32_t value;
};

void ReadNamedEnum(int32_t& value, std::span<const EnumName> names, const Json& j, ReadContext& ctx);
void WriteNamedEnum(int32_t value, std::span<const EnumName> names, Json& j);

template <class E>
std::span<const EnumName> EnumNames();
template <>
std::span<const EnumName> EnumNames<ParticleSystemShapeType>();
template <>
std::span<const EnumName> EnumNames<ParticleSystemSimulationSpace>();
template <>
std::span<const EnumName> EnumNames<AnimatorUpdateMode>();

template <class E>
struct NamedEnumCodec {
  static constexpr const char* Name = "enum";
  static void Read(E& f, const Json& j, ReadContext& ctx) {
    int32_t v = static_cast<int32_t>(f);
    ReadNamedEnum(v, EnumNames<E>(), j, ctx);
    f = static_cast<E>(v);
  }
  static void Write(const E& f, Json& j, WriteContext&) { WriteNamedEnum(static_cast<int32_t>(f), EnumNames<E>(), j); }
};

template <>
struct FieldCodec<ParticleSystemShapeType> : NamedEnumCodec<ParticleSystemShapeType> {};
template <>
struct FieldCodec<ParticleSystemSimulationSpace> : NamedEnumCodec<ParticleSystemSimulationSpace> {};
template <>
struct FieldCodec<AnimatorUpdateMode> : NamedEnumCodec<AnimatorUpdateMode> {};

}  // namespace sky
