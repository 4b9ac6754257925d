// How a downloaded avatar model is dressed for the game: every material gets the avatar shader's emission
// strength, and the three shipped avatars their own emission colour, chosen by the bundle's file name. The
// materials are the model's shared ones (one set per bundle), so dressing them once dresses every copy.
//
// The avatar shader tints every material of a model with one colour; its mask keeps the parts that were not
// made to glow dark (a suit stays a suit), and the parts that were keep their own brightness.
#pragma once

#include <string_view>

#include "platform/core/Core.h"
#include "platform/render/Material.h"

namespace skyvane::AvatarDressing {

inline constexpr float kEmissionIntensity = 3.0f;

// The emission colour of an avatar by its bundle's file name without extension; false for names the table
// does not hold (their colours are kept).
bool EmissionColorFor(std::string_view fileName, sky::Color& color);

// Dresses one material: the shader (when given), "_EmissionIntencity" 3, the mask, and "EmissionColor" by the
// file name.
void DressMaterial(sky::Material& material, std::string_view fileName, const sky::ShaderPtr& shader);

// Dresses the shared materials of every renderer below `root` (only those of active objects when
// `activeOnly`).
void DressRenderers(sky::GameObject* root, std::string_view fileName, bool activeOnly, const sky::ShaderPtr& shader);

}  // namespace skyvane::AvatarDressing
