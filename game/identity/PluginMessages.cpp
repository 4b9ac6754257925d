#include "game/identity/PluginMessages.h"

#include <fmt/format.h>

#include "platform/core/Core.h"

namespace skyvane {

void SendPluginMessage(const std::string& object, const std::string& method, const std::string& argument) {
  if (sky::GameObject* target = sky::GameObject::Find(object)) {
    for (size_t i = 0; i < target->componentCount(); ++i) {
      auto* receiver = dynamic_cast<IPluginMessageReceiver*>(target->componentAt(i));
      if (receiver && receiver->OnPluginMessage(method, argument)) return;
    }
  }
  // The argument may be a token: only the address is named.
  sky::Log::Warning(fmt::format("Login plug-in message for {}.{} has no receiver", object, method));
}

}  // namespace skyvane
