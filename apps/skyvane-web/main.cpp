// The browser build's entry points: main opens the game and hands the frames to the page; the page calls
// skyvane_page_message to reach the game's page operations, skyvane_status to read how the game stands and
// skyvane_race_record for the races an autoplay race session has seen.
// The game calls the page's functions through Module.skyvanePage (see web/page.js).
#include <emscripten.h>

#include <string>

#include "apps/skyvane-web/WebGame.h"
#include "game/GameModules.h"
#include "platform/app/BrowserConsoleLog.h"
#include "platform/app/PageBridge.h"
#include "platform/core/Log.h"

namespace {

EM_JS(int, sky_page_call, (const char* functionName, const char* argumentText), {
  const page = Module["skyvanePage"];
  const name = UTF8ToString(functionName);
  if (!page || typeof page[name] !== "function") return 0;
  try {
    page[name](UTF8ToString(argumentText));
  } catch (e) {
    console.warn("skyvane: the page's " + name + " failed: " + e);
  }
  return 1;
});

EM_JS(int, sky_page_present, (), { return Module["skyvanePage"] ? 1 : 0; });

EM_JS(void, sky_page_ready, (), {
  if (typeof Module["onGameReady"] === "function") Module["onGameReady"]();
});

// Never destroyed: the page keeps calling into it until it is closed.
skyvane::web::WebGame* g_game = nullptr;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void skyvane_page_message(const char* target, const char* operation, const char* argument) {
  sky::PageBridge::Post(target ? target : "", operation ? operation : "", argument ? argument : "");
}

EMSCRIPTEN_KEEPALIVE const char* skyvane_status() {
  static std::string status;
  status = g_game ? g_game->Status() : std::string("{}");
  return status.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* skyvane_race_record() {
  static std::string record;
  record = g_game ? g_game->RaceRecord() : std::string("[]");
  return record.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  using namespace skyvane::web;
  // Lives as long as the page: main returns while the frames go on.
  static sky::BrowserConsoleLog console;
  const WebOptions options = ParseWebOptions(argc, argv);
  skyvane::RegisterGameModules();
  if (sky_page_present()) {
    sky::PageBridge::SetPageScript([](std::string_view function, std::string_view argument) {
      return sky_page_call(std::string(function).c_str(), std::string(argument).c_str()) != 0;
    });
  }
  g_game = new WebGame();
  if (!g_game->Open(options)) {
    sky::Log::Error("The game could not start in this browser");
    return 1;
  }
  g_game->Run();
  sky_page_ready();
  return 0;
}
