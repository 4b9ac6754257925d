// The "name(param=value,...)" lists that interactions, processors and composites are written in:
// "Hold(duration=1.401298E-45)", "invertVector2(invertX=false),stickDeadzone", "2DVector(mode=2)".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sky {

struct InputNamedParameters {
  std::string name;
  std::vector<std::pair<std::string, std::string>> parameters;

  const std::string* Find(std::string_view parameter) const;
  // Reads a parameter if present. False (with `error` set) only when it is present and not a number / bool.
  bool GetFloat(std::string_view parameter, float& out, std::string& error) const;
  bool GetInt(std::string_view parameter, int& out, std::string& error) const;
  bool GetBool(std::string_view parameter, bool& out, std::string& error) const;

  // Parses a comma-separated list; empty text is an empty list. False with a reason on bad syntax.
  static bool ParseList(std::string_view text, std::vector<InputNamedParameters>& out, std::string& error);
};

}  // namespace sky
