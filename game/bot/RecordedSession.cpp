/*
 * Turns a session's settings into JSON and back. Reading is strict where writing is plain: every
 * key that is written must be present with the right type, and the numbers must fit the fields,
 * before a session is built. A key added to one side therefore needs its counterpart on the other.
 */
#include "game/bot/RecordedSession.h"

#include <limits>

namespace skyvane::bot {

sky::Json RecordedSession::ToJson() const {
  sky::Json s = sky::Json::object();
  s["scene"] = scene;
  s["seed"] = seed;
  s["frameTime"] = frameTime;
  s["frames"] = frames;
  s["skipTutorial"] = skipTutorial;
  s["autoplay"] = autoplay;
  return s;
}

std::optional<RecordedSession> RecordedSession::FromJson(const sky::Json& about, std::string& error) {
  if (!about.is_object()) {
    error = "the recording does not say which session it is (scene, seed, frame time, frames)";
    return std::nullopt;
  }
  auto it = [&about](const char* key) { return about.find(key); };
  const auto scene = it("scene"), seed = it("seed"), frameTime = it("frameTime"), frames = it("frames"),
             skip = it("skipTutorial"), autoplay = it("autoplay");
  const auto end = about.end();
  // Each entry is compared with the end before its type is asked for, since an end iterator must
  // not be dereferenced.
  if (scene == end || !scene->is_string() || seed == end || !seed->is_number_unsigned() || frameTime == end ||
      !frameTime->is_number() || frames == end || !frames->is_number_integer() || skip == end ||
      !skip->is_boolean() || autoplay == end || !autoplay->is_boolean()) {
    error = "the recording does not say which session it is (scene, seed, frame time, frames)";
    return std::nullopt;
  }
  const double dt = frameTime->get<double>();
  const int64_t n = frames->get<int64_t>();
  // The negated form also refuses a frame time that is not a number. The count and seed are
  // checked at 64 bits before narrowing, so 3000000000 frames are refused instead of wrapping to a
  // negative int.
  if (!(dt > 0 && dt <= 1) || n < 1 || n > std::numeric_limits<int>::max() ||
      seed->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
    error = "the recording's frame time, length or seed is out of range";
    return std::nullopt;
  }
  RecordedSession s;
  s.scene = scene->get<std::string>();
  s.seed = seed->get<uint32_t>();
  s.frameTime = dt;
  s.frames = static_cast<int>(n);
  s.skipTutorial = skip->get<bool>();
  s.autoplay = autoplay->get<bool>();
  return s;
}

}  // namespace skyvane::bot
