/*
 * Keeps one process-wide table from function names to handlers and delivers an animation event to
 * an object's components through it. Registration appends, so several component types can share a
 * name; dispatch offers the event to each live component and lets the handler's type check decide.
 */
#include "platform/anim/AnimationEvents.h"

#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace sky {
namespace {

// Built on first use, so registration does not depend on the order in which globals are
// initialised.
std::unordered_map<std::string, std::vector<AnimationEvents::Handler>>& Table() {
  static std::unordered_map<std::string, std::vector<AnimationEvents::Handler>> table;
  return table;
}

}  // namespace

void AnimationEvents::Register(const std::string& functionName, Handler handler) {
  Table()[functionName].push_back(std::move(handler));
}

int AnimationEvents::Dispatch(GameObject& go, const AnimationEvent& event) {
  auto found = Table().find(event.functionName);
  if (found == Table().end()) return 0;
  const std::vector<Handler>& handlers = found->second;
  int received = 0;
  // By index: a handler may add components to the object.
  for (size_t i = 0; i < go.componentCount(); ++i) {
    Component* c = go.componentAt(i);
    if (!c || c->IsDestroyPending()) continue;
    for (const Handler& h : handlers) {
      bool took = false;
      if (Engine::HasCurrent()) {
        Engine::Current().Invoke(c, "an animation event", [&] { took = h(*c, event); });
      } else {
        took = h(*c, event);
      }
      if (took) ++received;
    }
  }
  return received;
}

}  // namespace sky
