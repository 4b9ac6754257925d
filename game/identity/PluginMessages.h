// How the login plug-in's answers reach the game: as a message to a scene object by name, with a method name
// and one text argument. A component takes them by implementing IPluginMessageReceiver.
#pragma once

#include <string>

namespace skyvane {

class IPluginMessageReceiver {
 public:
  virtual ~IPluginMessageReceiver() = default;
  // True when the method is one of the receiver's.
  virtual bool OnPluginMessage(const std::string& method, const std::string& argument) = 0;
};

// Delivers to the first component of the named object that takes the method; logs once when none does.
void SendPluginMessage(const std::string& object, const std::string& method, const std::string& argument);

}  // namespace skyvane
