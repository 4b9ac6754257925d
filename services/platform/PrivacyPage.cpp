// The privacy policy the game links to from its consent screen and its settings: a page of its own on the
// platform server, so the link leads somewhere real in local play and the text lives beside the service that
// keeps the data it describes. It names no outside address and loads nothing from elsewhere.
#include "services/platform/PlatformServer.h"

namespace sky::platformserver {

namespace {
constexpr const char* kPrivacyPage = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Skyvane: privacy policy</title>
<style>
  body { font-family: sans-serif; max-width: 46rem; margin: 2rem auto; padding: 0 1rem; line-height: 1.5;
         color: #1b2233; }
  h1 { font-size: 1.8rem; } h2 { font-size: 1.2rem; margin-top: 1.6rem; }
</style>
</head>
<body>
<h1>Skyvane privacy policy</h1>
<p>This page says what Skyvane keeps about you, where, and why. It covers the game and the gaming platform
server it talks to.</p>

<h2>On your device</h2>
<p>Your settings (music, sound, controls, reduced motion, palette), whether you agreed to this policy, your
coins, best score, achievement progress and chosen pilot are kept in the game's data folder on your device, so
that they are there the next time you play. If you sign in, the login is kept there too, readable by your user
account only. Removing the data folder removes all of it.</p>

<h2>Sent to the gaming platform</h2>
<p>When the gaming platform is reachable, the game sends your runs' scores and coins, the time you played, your
race results and your chosen pilot, so that rankings, leaderboards and achievements work. A guest is known by
a generated name and a device identifier made by the game (not taken from your hardware). A signed-in player
is known by the account's identifier and display name; the profile picture is fetched from the address your
account gives.</p>

<h2>Races</h2>
<p>In a race, your display name, your pilot and your position during the race are shared with the other
player in the room through the room server. Nothing of a race is kept after the room closes, apart from the
result sent to the gaming platform.</p>

<h2>What is not done</h2>
<p>No advertising, no tracking across other apps or sites, and nothing is sold or passed to anyone else.</p>

<h2>Your choices</h2>
<p>You can play as a guest, sign out at any time from the menu, and delete the game's data folder. To have the
platform's records of you removed, ask the operator of the platform server you play on.</p>
</body>
</html>
)";
}  // namespace

void AddPrivacyPage(httpd::Server& server) {
  server.Route("GET", "/privacy", [](const httpd::Request&) {
    return httpd::Response::Text(200, kPrivacyPage, "text/html; charset=utf-8");
  });
}

}  // namespace sky::platformserver
