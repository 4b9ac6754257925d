// How types become known by name to scene, prefab and resource files. Nothing registers itself from a static
// initialiser (which would need shared libraries that load whole and a browser build that cannot promise it):
// each module has one function that registers everything it holds, and whoever runs the engine calls it.
//
// - A new component type, data asset, resource loader, scene-callable method or animation event: add one line
//   to your module's function, next to the others, in <folder>/<Name>Module.cpp:
//     ComponentRegistry::Register<MyType>();            Resources::RegisterDataAsset<MyAsset>();
//     SKY_UI_METHOD(MyType, OnClick);                   SKY_REGISTER_ANIMATION_EVENT(MyType, Footstep);
//     Resources::RegisterLoader(typeid(MyAsset), {".my.json"}, LoadMyAsset);
//     GameServices::Register<MyService>("MyService");   (game services the hub creates by name)
// - A new module: a <Name>Module.h/.cpp pair declaring `void Register<Name>Module();`. The function runs once
//   however often it is called (the `registered` flag below), calls the functions of the modules it builds on
//   first, then registers its own types. Name it in the module's CMake target (REGISTER in sky_module or
//   sky_game_layer), so every test suite that links the target calls it; call it from the function of the
//   layer above (the game's top is skyvane::RegisterGameModules() in game/GameModules.h).
// - Apps, benchmarks, tools and fuzz targets call the top function of what they link before they load content.
//
//   void RegisterPhysicsModule() {
//     static bool registered = false;
//     if (std::exchange(registered, true)) return;
//     RegisterCoreModule();
//     ComponentRegistry::Register<BoxCollider>();
//   }
#pragma once

#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Resources.h"
