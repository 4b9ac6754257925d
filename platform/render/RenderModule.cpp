/*
 * Registers the animation module, the render file loaders and the render components by calling
 * their registration functions in turn.
 */
#include "platform/render/RenderModule.h"

#include "platform/anim/AnimModule.h"
#include "platform/core/Registration.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/ModelAsset.h"
#include "platform/render/ParticleSystemRenderer.h"
#include "platform/render/Renderer.h"

namespace sky {

void RegisterRenderModule() {
  static bool registered = false;
  // The exchange sets the flag and returns its old value, so a repeated call leaves here before
  // anything is registered twice.
  if (std::exchange(registered, true)) return;
  RegisterAnimModule();
  RegisterRenderLoaders();
  ComponentRegistry::Register<Camera>();
  ComponentRegistry::Register<Light>();
  ComponentRegistry::Register<ParticleSystemRenderer>();
  ComponentRegistry::Register<MeshFilter>();
  ComponentRegistry::Register<MeshRenderer>();
  ComponentRegistry::Register<LineRenderer>();
}

}  // namespace sky
