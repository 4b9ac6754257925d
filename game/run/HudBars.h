// The heads-up display's filled bars, shared by the single-player and race controllers: a power-up bar that
// drains over the effect's duration and hides its panel when empty, and the health bar's eased fill.
#pragma once

namespace sky {
class GameObject;
class Image;
}  // namespace sky

namespace skyvane::hud {

// Restarts the bar full and drains it linearly over `seconds`; the panel hides when it is empty. Without a
// bar image the panel still shows for the duration.
void StartDrainingBar(sky::Image* bar, sky::GameObject* panel, float seconds);
// Stops the bar's drain and hides its panel.
void StopBar(sky::Image* bar, sky::GameObject* panel);
// Eases the bar's fill to `fill` over `seconds`.
void TweenFill(sky::Image* bar, float fill, float seconds);

}  // namespace skyvane::hud
