// Project-wide settings read from the content folder at start-up ("settings/project.json"): the build's
// scene list (index 0 is the first scene), the names of the project's layers, and the pairs of layers that never
// touch ("ignoreCollisions": [["Effects", "Obstacles"], ...]).
#pragma once

#include <string>

namespace sky {

class ProjectSettings {
 public:
  // Applies the settings to the current engine. Returns false (with a log line) when the file is missing or
  // unreadable; the engine then keeps an empty build list.
  static bool Load(const std::string& relativePath = "settings/project.json");
};

}  // namespace sky
