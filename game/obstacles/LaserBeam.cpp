/*
 * Builds the beam once in Start from three templates, then places, aims and textures the copies on
 * each physics step. Start fills the references that FixedUpdate reads, and a missing anchor or
 * start copy makes FixedUpdate return before it draws. The end copy is optional: without it the
 * line is still laid, but the start effect is not turned.
 */
#include "game/obstacles/LaserBeam.h"

#include <fmt/format.h>

#include "platform/render/Renderer.h"

namespace skyvane {

namespace {
// Returns null when the template or the parent is unset, so that piece of the beam is simply left
// out.
sky::GameObject* CopyUnder(const sky::Ref<sky::GameObject>& objectTemplate, const sky::Ref<sky::Transform>& parent) {
  if (!objectTemplate || !parent) return nullptr;
  return sky::Instantiate(objectTemplate.Get(), parent.Get());
}
}  // namespace

void LaserBeam::Start() {
  if (!beamStartValue || !beamEndValue) {
    sky::Log::Warning(fmt::format("Laser beam \"{}\" lacks an anchor; it is not drawn", gameObject()->name()));
    return;
  }
  beamStart = CopyUnder(beamStartTemplate, beamStartValue);
  beam = CopyUnder(beamLineTemplate, beamStartValue);
  beamEnd = CopyUnder(beamEndTemplate, beamEndValue);
  if (sky::GameObject* b = beam.Get()) line = b->GetComponent<sky::LineRenderer>();
}

void LaserBeam::FixedUpdate() {
  sky::GameObject* start = beamStart.Get();
  if (!start || !beamStartValue || !beamEndValue) return;
  const sky::Vector3 s = beamStartValue->position();
  const sky::Vector3 d = beamEndValue->position() - s;
  // With anchors 10 m apart and a multiplier of 0.5, the beam stops 5 m along the span.
  const sky::Vector3 e = s + d * offsetMultiplier;
  start->transform()->set_position(s);
  sky::GameObject* end = beamEnd.Get();
  if (end) {
    end->transform()->set_position(e);
    // Both ends must already be in place here, because each is turned towards the other's current
    // position.
    start->transform()->LookAt(end->transform());
    end->transform()->LookAt(start->transform());
  }
  sky::LineRenderer* l = line.Get();
  if (!l) return;
  l->set_positionCount(2);
  l->SetPosition(0, s);
  l->SetPosition(1, e);
  if (sky::MaterialPtr material = l->sharedMaterial()) {
    // Tiling follows the length so the pattern does not stretch: 9 m at a scale of 3 gives 3
    // repeats.
    material->SetMainTextureScale(sky::Vector2(sky::Vector3::Distance(s, e) / textureLengthScale, 1.0f));
    sky::Vector2 offset = material->mainTextureOffset();
    offset.x -= sky::Time::deltaTime() * textureScrollSpeed;
    material->SetMainTextureOffset(offset);
  }
}

void LaserBeam::Fields(sky::FieldVisitor& v) {
  sky::Behaviour::Fields(v);
  v("beamLineTemplate", beamLineTemplate);
  v("beamStartTemplate", beamStartTemplate);
  v("beamEndTemplate", beamEndTemplate);
  v("beamStartValue", beamStartValue);
  v("beamEndValue", beamEndValue);
  v("offsetMultiplier", offsetMultiplier);
  v("textureScrollSpeed", textureScrollSpeed);
  v("textureLengthScale", textureLengthScale);
}

}  // namespace skyvane
