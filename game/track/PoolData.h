// The object pool's records. In the scene file they describe what to pool (a category of templates with their
// counts); at run time the same shapes hold one template's instances and its round-robin cursor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Core.h"

namespace skyvane {

// One template entry of the configuration, and at run time one pooled instance.
struct PoolObjectData {
  // Configuration: the template. Run time: the pooled instance.
  sky::Ref<sky::GameObject> _object;
  // Configuration: how many instances to make. Run time: the key's count when this record was made; only the
  // first record's value is kept up to date (it is the key's live count).
  int32_t initialCount = 0;

  void Fields(sky::FieldVisitor& v) {
    v("_object", _object);
    v("initialCount", initialCount);
  }
};

// One category of the configuration, and at run time one key's pool.
struct PoolData {
  // The category's name, which is also the name of the container object that holds its instances.
  std::string pooltype;
  // Configuration: the category's templates. Run time: the key's instances in creation order.
  std::vector<PoolObjectData> poolObject;
  // Run time: the index of the next instance to hand out.
  int32_t currentObjectIndex = 0;

  void Fields(sky::FieldVisitor& v) {
    v("pooltype", pooltype);
    v("poolObject", poolObject);
    v("currentObjectIndex", currentObjectIndex);
  }
};

}  // namespace skyvane
