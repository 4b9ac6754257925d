#include "platform/core/EngineLocal.h"

#include <vector>

#include "platform/core/Engine.h"

namespace sky::detail {

uint32_t NextEngineLocalIndex() {
  static uint32_t next = 0;
  return next++;
}

std::unique_ptr<EngineLocalSlot>& EngineLocalSlotAt(uint32_t index) {
  if (Engine::HasCurrent()) return Engine::Current().LocalSlot(index);
  // Never destroyed: values reached at exit, after the last engine, must still be there.
  static auto* detached = new std::vector<std::unique_ptr<EngineLocalSlot>>();
  if (index >= detached->size()) detached->resize(index + 1);
  return (*detached)[index];
}

}  // namespace sky::detail
