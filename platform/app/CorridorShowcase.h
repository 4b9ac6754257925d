// A self-contained corridor scene: floor, walls and ceiling panels down +z, emissive rings, a laser line, a
// directional light, fog and a main camera. The window app shows it when no game scene is given, and the
// render benchmark measures it.
#pragma once

#include <string>

namespace sky {

class GameObject;

struct CorridorShowcaseOptions {
  int meshCount = 2000;  // panels and rings together
  float segmentLength = 4.0f;
};

// Builds the scene's objects into the scene being loaded (or the active one) and returns the camera object.
GameObject* BuildCorridorShowcase(const CorridorShowcaseOptions& options = {});

inline constexpr const char* kCorridorShowcaseScene = "CorridorShowcase";
// Registers BuildCorridorShowcase as the builder of the scene named above.
void RegisterCorridorShowcase(const CorridorShowcaseOptions& options = {});

// What an app opens on: the scene asked for, else the first scene of the build; the corridor (registered
// here) when that scene is not there, with a warning naming it.
void LoadFirstScene(const std::string& requested);

}  // namespace sky
