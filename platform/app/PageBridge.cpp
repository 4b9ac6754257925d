#include "platform/app/PageBridge.h"

#include <deque>
#include <map>

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace sky::PageBridge {

namespace {

struct Message {
  std::string target, operation, argument;
};

struct State {
  PageScript script;
  std::map<std::string, Receiver, std::less<>> receivers;
  std::deque<Message> waiting;
  bool droppedSinceDelivery = false;
  bool delivering = false;
};

State& state() {
  static State s;
  return s;
}

std::string Shortened(std::string_view text) {
  return text.size() <= 64 ? std::string(text) : fmt::format("{}...", text.substr(0, 64));
}

}  // namespace

void SetPageScript(PageScript script) { state().script = std::move(script); }

bool Present() { return static_cast<bool>(state().script); }

bool Call(std::string_view function, std::string_view argument) {
  // A copy: the page's function may install another script (a test's) while it runs.
  PageScript script = state().script;
  return script && script(function, argument);
}

// Hands the page's messages over once a frame, in the pump phase, with the network's answers.
class PageBridgeSystem : public EngineSystem {
 public:
  void OnPump() override { Deliver(); }
};

void SetReceiver(std::string_view target, Receiver receiver) {
  if (Engine::HasCurrent()) Engine::Current().GetOrAddSystem<PageBridgeSystem>();
  state().receivers.insert_or_assign(std::string(target), std::move(receiver));
}

void ClearReceiver(std::string_view target) {
  auto& receivers = state().receivers;
  if (auto it = receivers.find(target); it != receivers.end()) receivers.erase(it);
}

void Post(std::string target, std::string operation, std::string argument) {
  State& s = state();
  if (s.waiting.size() >= kMaxWaiting) {
    // The page keeps talking to a receiver the game never loads: keep the newest, say so once.
    if (!s.droppedSinceDelivery)
      Log::Warning(fmt::format("Page messages are not being taken; the oldest ({} for {}) is dropped",
                               Shortened(s.waiting.front().operation), Shortened(s.waiting.front().target)));
    s.droppedSinceDelivery = true;
    s.waiting.pop_front();
  }
  s.waiting.push_back({std::move(target), std::move(operation), std::move(argument)});
}

size_t Deliver() {
  State& s = state();
  // An operation may post to the page, and the page may answer at once: those wait for the next frame.
  if (s.delivering || s.waiting.empty()) return 0;
  s.delivering = true;
  size_t delivered = 0;
  const size_t count = s.waiting.size();
  for (size_t i = 0, index = 0; i < count && index < s.waiting.size(); ++i) {
    auto it = s.receivers.find(s.waiting[index].target);
    if (it == s.receivers.end()) {
      ++index;
      continue;
    }
    Message m = std::move(s.waiting[index]);
    s.waiting.erase(s.waiting.begin() + static_cast<std::ptrdiff_t>(index));
    Receiver receiver = it->second;  // the operation may replace or clear its own receiver
    receiver(m.operation, m.argument);  // a receiver names an operation it lacks in its own log line
    ++delivered;
  }
  if (delivered > 0) s.droppedSinceDelivery = false;
  s.delivering = false;
  return delivered;
}

size_t Waiting() { return state().waiting.size(); }

void Reset() {
  State& s = state();
  s.script = nullptr;
  s.receivers.clear();
  s.waiting.clear();
  s.droppedSinceDelivery = false;
}

}  // namespace sky::PageBridge
