/*
 * Swaps the log's console output for a sink that passes each line to a small JavaScript function,
 * which picks the console method by level.
 */
#include "platform/app/BrowserConsoleLog.h"

#include <emscripten.h>

namespace sky {

namespace {

EM_JS(void, sky_console_write, (int level, const char* text, int length), {
  const line = UTF8ToString(text, length);
  if (level >= 3) console.error(line);
  else if (level === 2) console.warn(line);
  else if (level === 1) console.info(line);
  else console.debug(line);
});

}  // namespace

BrowserConsoleLog::BrowserConsoleLog() {
  Log::SetConsole(false);
  Log::AddSink(this);
}

BrowserConsoleLog::~BrowserConsoleLog() {
  Log::RemoveSink(this);
  Log::SetConsole(true);
}

void BrowserConsoleLog::Write(LogLevel level, std::string_view message) {
  if (level < Log::Level()) return;
  // The length goes along because a string_view need not end in a null character.
  sky_console_write(static_cast<int>(level), message.data(), static_cast<int>(message.size()));
}

}  // namespace sky
