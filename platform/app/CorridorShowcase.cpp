/*
 * Builds a demonstration scene entirely in code: a foggy corridor of panels and glowing posts,
 * with a camera, a light and a laser beam across it. The builder is registered under a scene name,
 * so SceneManager loads it like other scenes. LoadFirstScene relies on that to fall back to the
 * corridor when there is no other scene to show.
 */
#include "platform/app/CorridorShowcase.h"

#include <fmt/format.h>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"

namespace sky {

namespace {
MaterialPtr Lit(Color c) {
  auto m = std::make_shared<Material>(Shader::Find("Standard"));
  m->SetColor(c);
  return m;
}
// The mesh and material are shared between panels, so a later change to one material shows on
// every panel that uses it.
void Panel(const MeshPtr& mesh, const MaterialPtr& mat, Transform* parent, Vector3 pos, Vector3 scale) {
  GameObject* go = GameObject::Create("Panel", parent);
  go->transform()->set_localPosition(pos);
  go->transform()->set_localScale(scale);
  go->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
  go->AddComponent<MeshRenderer>()->set_sharedMaterial(mat);
}
}  // namespace

GameObject* BuildCorridorShowcase(const CorridorShowcaseOptions& o) {
  RenderSettings& rs = RenderSettings::Current();
  rs.fog = true;
  rs.fogMode = FogMode::Linear;
  rs.fogColor = Color(0.05f, 0.06f, 0.12f);
  rs.fogStartDistance = 20;
  rs.fogEndDistance = 160;
  rs.ambientLight = Color(0.3f, 0.3f, 0.38f);

  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->set_tag("MainCamera");
  camGo->transform()->set_position({0, 1.5f, -4});
  camGo->transform()->set_rotation(Quaternion::Euler(6, 0, 0));
  Camera* cam = camGo->AddComponent<Camera>();
  cam->clearFlags = CameraClearFlags::SolidColor;
  // Clearing to the fog's colour lets the far end of the corridor fade into the background. The
  // fog is complete at 160, before the far plane at 200 cuts anything off.
  cam->backgroundColor = rs.fogColor;
  cam->farClipPlane = 200;

  GameObject* sun = GameObject::Create("Directional Light");
  sun->transform()->set_rotation(Quaternion::Euler(50, -30, 0));
  Light* light = sun->AddComponent<Light>();
  light->intensity = 0.9f;

  MeshPtr box = Primitives::Box();
  MeshPtr ring = Primitives::Cylinder(0.5f, 2.0f, 16);
  MaterialPtr floorMat = Lit(Color(0.35f, 0.38f, 0.45f)), wallMat = Lit(Color(0.25f, 0.45f, 0.7f)),
              ceilMat = Lit(Color(0.6f, 0.6f, 0.65f)), glow = Lit(Color(0.1f, 0.1f, 0.1f));
  glow->SetColor("EmissionColor", Color(1.0f, 0.65f, 0.1f));
  glow->SetFloat("_EmissionIntencity", 1.5f);

  GameObject* track = GameObject::Create("Track");
  // Each segment: floor, two walls, ceiling, and every fourth a glowing post on each side.
  int made = 0;
  // Panels come four to a segment, so the total can pass meshCount by up to three: 5 gives 8.
  // Posts are added only when both fit, so 10 gives exactly 10, from 4 + 2 in the first segment
  // and 4 in the second. A count of zero or less builds none.
  for (int seg = 0; made < o.meshCount; ++seg) {
    float z = seg * o.segmentLength;
    Transform* t = track->transform();
    Panel(box, floorMat, t, {0, -0.5f, z}, {8, 0.2f, o.segmentLength * 0.95f});
    Panel(box, wallMat, t, {-4, 2, z}, {0.2f, 5, o.segmentLength * 0.95f});
    Panel(box, wallMat, t, {4, 2, z}, {0.2f, 5, o.segmentLength * 0.95f});
    Panel(box, ceilMat, t, {0, 4.5f, z}, {8, 0.2f, o.segmentLength * 0.95f});
    made += 4;
    if (seg % 4 == 0 && made + 2 <= o.meshCount) {
      Panel(ring, glow, t, {-3.2f, 1, z}, {0.3f, 1.5f, 0.3f});
      Panel(ring, glow, t, {3.2f, 1, z}, {0.3f, 1.5f, 0.3f});
      made += 2;
    }
  }

  GameObject* laser = GameObject::Create("Laser");
  auto* line = laser->AddComponent<LineRenderer>();
  auto beam = std::make_shared<Material>(Shader::Find("Particles/Additive"));
  beam->SetColor(Color(1, 0.2f, 0.3f, 0.9f));
  line->set_sharedMaterial(beam);
  // Crosses the corridor 18 units ahead of the camera at z -4, just short of where the fog starts
  // at 20.
  const Vector3 pts[2] = {{-3.5f, 1.2f, 14}, {3.5f, 2.2f, 14}};
  line->SetPositions(pts, 2);
  line->startWidth = line->endWidth = 0.12f;
  return camGo;
}

void RegisterCorridorShowcase(const CorridorShowcaseOptions& options) {
  // The options are captured by value because the builder runs later, when the scene is loaded,
  // and the caller's object may be gone by then.
  SceneManager::RegisterBuilder(kCorridorShowcaseScene, [options](Scene) { BuildCorridorShowcase(options); });
}

// Registration comes first so that the corridor can be requested by name as well as used as the
// fallback. A requested scene wins over the first one in the build list; a warning is logged only
// when there was a name and it could not be loaded.
void LoadFirstScene(const std::string& requested) {
  RegisterCorridorShowcase();
  std::string sceneName = requested;
  if (sceneName.empty() && !SceneManager::BuildList().empty()) sceneName = SceneManager::BuildList()[0];
  if (sceneName.empty() || !SceneManager::CanLoad(sceneName)) {
    if (!sceneName.empty()) Log::Warning(fmt::format("Scene '{}' not found; showing the corridor", sceneName));
    sceneName = kCorridorShowcaseScene;
  }
  SceneManager::LoadScene(sceneName);
}

}  // namespace sky
