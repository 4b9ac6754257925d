/*
 * Converts animation and particle settings between JSON and their run-time types. The codecs
 * accept several spellings of a value but write a single form for it, and they report bad input
 * through the read context instead of stopping the load. The enumerations share ReadNamedEnum and
 * WriteNamedEnum, each supplying only its table of names. The Fields methods at the end list the
 * keys of the particle modules for a visitor.
 */
#include "platform/anim/AnimFields.h"

#include <fmt/format.h>

namespace sky {

// ---- ranges, gradients, curves ----

void FieldCodec<ParticleRange>::Read(ParticleRange& f, const Json& j, ReadContext& ctx) {
  if (j.is_number()) {
    f = ParticleRange(j.get<float>());
  } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    f = ParticleRange(j[0].get<float>(), j[1].get<float>());
  } else if (j.is_object() && j.contains("min") && j.contains("max") && j["min"].is_number() && j["max"].is_number()) {
    f = ParticleRange(j["min"].get<float>(), j["max"].get<float>());
  } else {
    // The range is not assigned here, so it keeps the value it had before the read.
    ctx.Error(std::string("expected a number, [min, max] or {\"min\", \"max\"}, got ") + JsonTypeName(j));
  }
}

void FieldCodec<ParticleRange>::Write(const ParticleRange& f, Json& j, WriteContext&) {
  // A range with equal ends is written as one number: 3 to 3 becomes 3, while 1 to 3 becomes [1,
  // 3]. The object form is accepted on reading but never written.
  if (f.min == f.max)
    j = f.min;
  else
    j = Json::array({f.min, f.max});
}

void FieldCodec<Gradient>::Read(Gradient& f, const Json& j, ReadContext& ctx) {
  if (!j.is_object()) {
    ctx.Error(std::string("expected a gradient {\"colorKeys\", \"alphaKeys\"}, got ") + JsonTypeName(j));
    return;
  }
  // Both lists are gathered locally and handed over together at the end. A list that is missing or
  // is not an array counts as empty without an error, whereas a malformed key is reported and
  // skipped and the keys after it are still read.
  std::vector<GradientColorKey> colors;
  std::vector<GradientAlphaKey> alphas;
  if (auto it = j.find("colorKeys"); it != j.end() && it->is_array()) {
    for (const Json& k : *it) {
      GradientColorKey key;
      if (!k.is_object() || !k.contains("color") || !k.contains("time") || !k["time"].is_number()) {
        ctx.Error("a gradient colour key needs \"color\" and \"time\"");
        continue;
      }
      // The time was checked above, but the form of the colour is left to its own codec, which
      // reports through the same context.
      FieldCodec<Color>::Read(key.color, k["color"], ctx);
      key.time = k["time"].get<float>();
      colors.push_back(key);
    }
  }
  if (auto it = j.find("alphaKeys"); it != j.end() && it->is_array()) {
    for (const Json& k : *it) {
      if (!k.is_object() || !k.contains("alpha") || !k["alpha"].is_number() || !k.contains("time") ||
          !k["time"].is_number()) {
        ctx.Error("a gradient alpha key needs \"alpha\" and \"time\"");
        continue;
      }
      alphas.push_back({k["alpha"].get<float>(), k["time"].get<float>()});
    }
  }
  f.SetKeys(std::move(colors), std::move(alphas));
}

void FieldCodec<Gradient>::Write(const Gradient& f, Json& j, WriteContext&) {
  Json colors = Json::array(), alphas = Json::array();
  // Only r, g and b are written for a colour key, because opacity has its own list of keys with
  // their own times.
  for (const auto& k : f.colorKeys())
    colors.push_back(Json::object({{"color", Json::array({k.color.r, k.color.g, k.color.b})}, {"time", k.time}}));
  for (const auto& k : f.alphaKeys()) alphas.push_back(Json::object({{"alpha", k.alpha}, {"time", k.time}}));
  j = Json::object({{"colorKeys", std::move(colors)}, {"alphaKeys", std::move(alphas)}});
}

void FieldCodec<LinearCurve>::Read(LinearCurve& f, const Json& j, ReadContext& ctx) {
  // A bare number is shorthand for a curve that has the same value throughout.
  if (j.is_number()) {
    f = LinearCurve::Constant(j.get<float>());
    return;
  }
  if (!j.is_array()) {
    ctx.Error(std::string("expected a curve [[time, value], ...], got ") + JsonTypeName(j));
    return;
  }
  // Pairs and objects may be mixed within one curve. A key that fits neither form is reported and
  // left out, and the curve is built from the others.
  std::vector<CurveKey> keys;
  for (const Json& k : j) {
    if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
      keys.push_back({k[0].get<float>(), k[1].get<float>()});
    } else if (k.is_object() && k.contains("time") && k.contains("value") && k["time"].is_number() &&
               k["value"].is_number()) {
      keys.push_back({k["time"].get<float>(), k["value"].get<float>()});
    } else {
      ctx.Error("a curve key is [time, value] or {\"time\", \"value\"}");
    }
  }
  f.SetKeys(std::move(keys));
}

void FieldCodec<LinearCurve>::Write(const LinearCurve& f, Json& j, WriteContext&) {
  // The output is a list of pairs even for a curve that was read from a single number; a curve
  // without keys becomes an empty list.
  j = Json::array();
  for (const CurveKey& k : f.keys()) j.push_back(Json::array({k.time, k.value}));
}

// ---- enumerations by name ----

void ReadNamedEnum(int32_t& value, std::span<const EnumName> names, const Json& j, ReadContext& ctx) {
  // The value is assigned only on a match. NamedEnumCodec passes in the field's present value, so
  // after an error the field stays as it was. A number must be in the table too: for the shape
  // type 4 is accepted as Cone, but 3 is an error.
  if (j.is_number_integer()) {
    const int32_t v = j.get<int32_t>();
    for (const EnumName& n : names)
      if (n.value == v) {
        value = v;
        return;
      }
    ctx.Error(fmt::format("{} is not one of the allowed values", v));
    return;
  }
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // Names must match exactly, including case: "cone" is refused although "Cone" is listed.
    for (const EnumName& n : names)
      if (s == n.name) {
        value = n.value;
        return;
      }
    // The list of valid names is put together only on failure, to show the author of the file what
    // can be written instead.
    std::string allowed;
    for (const EnumName& n : names) allowed += (allowed.empty() ? "" : ", ") + std::string(n.name);
    ctx.Error(fmt::format("\"{}\" is not one of {}", s, allowed));
    return;
  }
  ctx.Error(std::string("expected a name or a whole number, got ") + JsonTypeName(j));
}

void WriteNamedEnum(int32_t value, std::span<const EnumName> names, Json& j) {
  // The first entry with this value gives the name; a value that has no entry is written as its
  // number.
  for (const EnumName& n : names)
    if (n.value == value) {
      j = n.name;
      return;
    }
  j = value;
}

template <>
std::span<const EnumName> EnumNames<ParticleSystemShapeType>() {
  // The table is static because the returned span only points into it and must stay valid after
  // the call. The numbers are stored in files as well as the names, so existing entries must keep
  // theirs.
  static const EnumName names[] = {{"Sphere", 0}, {"Hemisphere", 2}, {"Cone", 4}, {"Box", 5}};
  return names;
}

template <>
std::span<const EnumName> EnumNames<ParticleSystemSimulationSpace>() {
  static const EnumName names[] = {{"Local", 0}, {"World", 1}};
  return names;
}

template <>
std::span<const EnumName> EnumNames<AnimatorUpdateMode>() {
  static const EnumName names[] = {{"Normal", 0}, {"AnimatePhysics", 1}, {"UnscaledTime", 2}};
  return names;
}

// ---- particle modules ----

void ParticleBurst::Fields(FieldVisitor& v) {
  // The string is the key under which a setting is stored, so renaming one cuts it off from files
  // that use the old key.
  v("time", time);
  v("minCount", minCount);
  v("maxCount", maxCount);
  v("cycleCount", cycleCount);
  v("repeatInterval", repeatInterval);
  v("probability", probability);
}

void ParticleMainModule::Fields(FieldVisitor& v) {
  // Unlike the five modules below, the main module has no "enabled" key.
  v("duration", duration);
  v("looping", looping);
  v("startDelay", startDelay);
  v("startLifetime", startLifetime);
  v("startSpeed", startSpeed);
  v("startSize", startSize);
  v("startRotation", startRotation);
  v("startColor", startColor);
  v("randomStartColor", randomStartColor);
  v("startColorMax", startColorMax);
  v("gravityModifier", gravityModifier);
  v("simulationSpace", simulationSpace);
  v("simulationSpeed", simulationSpeed);
  v("playOnAwake", playOnAwake);
  v("maxParticles", maxParticles);
  v("useUnscaledTime", useUnscaledTime);
}

void ParticleEmissionModule::Fields(FieldVisitor& v) {
  v("enabled", enabled);
  v("rateOverTime", rateOverTime);
  v("bursts", bursts);
}

void ParticleShapeModule::Fields(FieldVisitor& v) {
  v("enabled", enabled);
  v("shapeType", shapeType);
  v("angle", angle);
  v("radius", radius);
  v("radiusThickness", radiusThickness);
  v("scale", scale);
  v("position", position);
  v("rotation", rotation);
}

void ParticleSizeOverLifetimeModule::Fields(FieldVisitor& v) {
  // The three over-lifetime modules have the same layout: a switch and one setting.
  v("enabled", enabled);
  v("size", size);
}

void ParticleColorOverLifetimeModule::Fields(FieldVisitor& v) {
  v("enabled", enabled);
  v("color", color);
}

void ParticleRotationOverLifetimeModule::Fields(FieldVisitor& v) {
  v("enabled", enabled);
  v("angularVelocity", angularVelocity);
}

}  // namespace sky
