// Cost of the input update with the game's whole definition enabled and every device kind present: an idle frame,
// and a busy frame (mouse motion, keys, a stick, a touch drag). Reports heap allocations per frame in steady
// state, which must be zero.
#include <benchmark/benchmark.h>

#include "game/player/NimbrelSkyvane.h"
#include "platform/core/Log.h"
#include "platform/input/InputTestDevices.h"
#include "tests/support/AllocationCounter.h"

namespace {

using namespace sky;
using skyvane::NimbrelSkyvane;

struct Scene {
  InputSystem system;
  InputTestDevices devices{system};
  NimbrelSkyvane controls{system};
  int callbacks = 0;
  int frame = 0;

  Scene() {
    devices.keyboard(), devices.mouse(), devices.pen(), devices.touchscreen(), devices.gamepad(),
        devices.joystick(), devices.xrController();
    controls.Enable();
    for (InputActionMap* map : controls.asset().actionMaps()) {
      for (InputAction* a : map->actions())
        a->performed.Add([this](const InputAction::CallbackContext&) { ++callbacks; });
    }
    devices.Update();
  }

  void BusyFrame() {
    ++frame;
    float wobble = static_cast<float>(frame % 20) / 20.0f;
    devices.MoveMouseBy({3, -1});
    devices.MoveMouseBy({2, 1});
    if (frame % 2 == 0) devices.Press(Key::W); else devices.Release(Key::W);
    if (frame % 3 == 0) devices.Press(Key::D); else devices.Release(Key::D);
    devices.Set(devices.gamepad().leftStick(), Vector2{wobble, 1.0f - wobble});
    if (frame == 1) devices.BeginTouch(1, {100, 100});
    devices.MoveTouch(1, {100.0f + static_cast<float>(frame % 50), 100});
    devices.Update();
  }
};

void BM_InputUpdateIdle(benchmark::State& state) {
  Log::SetConsole(false);
  Scene scene;
  for (int i = 0; i < 100; ++i) scene.devices.Update();
  uint64_t allocations = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    allocations += test::CountAllocations([&] { scene.devices.Update(); });
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_InputUpdateIdle);

void BM_InputUpdateBusy(benchmark::State& state) {
  Log::SetConsole(false);
  Scene scene;
  for (int i = 0; i < 100; ++i) scene.BusyFrame();  // queues and callback lists reach their steady size
  uint64_t allocations = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    allocations += test::CountAllocations([&] { scene.BusyFrame(); });
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["callbacks_per_frame"] = static_cast<double>(scene.callbacks) / static_cast<double>(frames + 100);
}
BENCHMARK(BM_InputUpdateBusy);

// Every component that owns its own wrapper (the controls manager, each rotating prop) builds one.
void BM_WrapperConstruction(benchmark::State& state) {
  Log::SetConsole(false);
  InputSystem system;
  InputTestDevices devices(system);
  devices.keyboard(), devices.mouse(), devices.touchscreen(), devices.gamepad();
  for (auto _ : state) {
    NimbrelSkyvane controls(system);
    benchmark::DoNotOptimize(&controls);
  }
}
BENCHMARK(BM_WrapperConstruction)->Unit(benchmark::kMicrosecond);

}  // namespace
