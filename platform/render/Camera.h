// Cameras and lights. Cameras render by ascending depth, each drawing the layers of its culling mask into the
// window (within its normalised rect) or into its target texture.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Fields.h"
#include "platform/core/TagsLayers.h"
#include "platform/render/Texture.h"

namespace sky {

enum class CameraClearFlags : int32_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
 public:
  ~Camera() override;

  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in world units
  float depth = 0;
  LayerMask cullingMask = LayerMask::Everything;
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
  // Clears to the active scene's fog colour while there is fog, so empty space past the track reads as haze
  // rather than as a flat colour of another environment.
  bool backgroundFromFog = false;
  Rect rect{0, 0, 1, 1};
  std::shared_ptr<RenderTexture> targetTexture;

  // The first enabled camera tagged "MainCamera", or null.
  static Camera* main();
  // Enabled cameras on active objects, sorted by depth (stable for equal depths).
  static const std::vector<Camera*>& allCameras();

  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  // Screen points are in pixels from the bottom-left; z is the distance in front of the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend struct ComponentAccess;
  Camera() = default;

 private:
  bool listed_ = false;
};

enum class LightType : int32_t { Spot = 0, Directional = 1, Point = 2 };

class Light : public Behaviour {
 public:
  ~Light() override;
  LightType type = LightType::Directional;
  Color color = Color::white();
  float intensity = 1;
  // Directional lights: objects shade what lies behind them within `shadowDistance` of the camera.
  bool shadows = false;
  float shadowStrength = 1;
  float shadowDistance = 30;
  // Layers whose objects cast: in a closed corridor the ceiling would shade everything, so only what moves
  // through it (the avatar, obstacles, pickups) should.
  LayerMask shadowCasters = LayerMask::Everything;

  // The brightest enabled directional light, or null.
  static Light* MainDirectional();

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend struct ComponentAccess;
  Light() = default;

 private:
  bool listed_ = false;
};

}  // namespace sky
