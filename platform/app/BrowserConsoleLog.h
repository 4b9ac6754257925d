// The engine's log in a page: each line goes to the browser console at its own level (errors as
// console.error, warnings as console.warn), so the developer tools and the page's tests tell an error from
// an ordinary line. Emscripten's stderr would make every line a warning.
#pragma once

#include "platform/core/Log.h"

namespace sky {

class BrowserConsoleLog : public ILogSink {
 public:
  // Takes the console's place (the stderr sink is switched off) until destroyed; lines below the log level
  // are dropped, as on the desktop console.
  BrowserConsoleLog();
  ~BrowserConsoleLog() override;
  BrowserConsoleLog(const BrowserConsoleLog&) = delete;
  BrowserConsoleLog& operator=(const BrowserConsoleLog&) = delete;

  void Write(LogLevel level, std::string_view message) override;
};

}  // namespace sky
