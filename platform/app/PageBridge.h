// The hosting page of the browser build, as the game sees it. The game calls the page script's functions by
// name with one text argument (Call); the page sends operations by name with one text argument to a named
// receiver in the game (Post), and they are handed over on the main thread once a frame (Deliver), never in
// the middle of one. A message for a receiver that is not there yet (the page may answer before the scene that
// holds it has loaded) waits for it, up to a limit.
//
// Outside a browser there is no page: Present() is false and Call does nothing, unless a test installs a page
// script of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sky::PageBridge {

// The page's side: runs the page script's function `function` with `argument`; false when the page has none.
using PageScript = std::function<bool(std::string_view function, std::string_view argument)>;
void SetPageScript(PageScript script);

// True when a page script is there to call.
bool Present();
// Calls the page script's function `function`; false (without a log line) when there is no page or no such
// function.
bool Call(std::string_view function, std::string_view argument = {});

// The game's side: the operations a named receiver accepts; the handler answers false (and says so) for a name
// it lacks. Setting one makes the current engine deliver the page's messages in its pump phase.
using Receiver = std::function<bool(const std::string& operation, const std::string& argument)>;
void SetReceiver(std::string_view target, Receiver receiver);
void ClearReceiver(std::string_view target);

// Queues one message from the page. Past kMaxWaiting messages the oldest is dropped (logged once a burst).
void Post(std::string target, std::string operation, std::string argument);
// Hands the waiting messages to their receivers, in the order they came; messages whose receiver is missing
// stay. Returns how many were delivered.
size_t Deliver();
// Messages not delivered yet.
size_t Waiting();
// Forgets every receiver, message and page script (tests).
void Reset();

inline constexpr size_t kMaxWaiting = 64;

}  // namespace sky::PageBridge
