/*
 * Keeps the table behind the generation-checked handles. An object's constructor takes a slot and
 * its destructor gives it back with a new generation; the slot freed last is reused first.
 */
#include "platform/core/Object.h"

namespace sky {

std::vector<ObjectRegistry::Slot>& ObjectRegistry::Slots() {
  static std::vector<Slot> slots(1);  // slot 0 is never handed out
  return slots;
}

std::vector<uint32_t>& ObjectRegistry::FreeList() {
  static std::vector<uint32_t> free;
  return free;
}

size_t ObjectRegistry::LiveCount() { return Slots().size() - 1 - FreeList().size(); }

void ObjectRegistry::Acquire(Object* o, uint32_t& slot, uint32_t& gen) {
  auto& slots = Slots();
  auto& free = FreeList();
  if (!free.empty()) {
    slot = free.back();
    free.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[slot].object = o;
  gen = slots[slot].gen;
}

void ObjectRegistry::Release(uint32_t slot) {
  auto& s = Slots()[slot];
  s.object = nullptr;
  ++s.gen;
  // Zero is skipped on wrap-around, so the generation 0 of an empty handle never matches a slot.
  if (s.gen == 0) s.gen = 1;
  FreeList().push_back(slot);
}

Object::Object() { ObjectRegistry::Acquire(this, slot_, gen_); }

Object::~Object() { ObjectRegistry::Release(slot_); }

}  // namespace sky
