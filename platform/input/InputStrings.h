// Small text helpers shared by the input module: names of layouts, controls, actions and groups compare without
// regard to case, and control names may carry '*' wildcards ("touch*").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sky::inputstr {

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// '*' matches any run of characters (also none); everything else compares without case.
bool GlobMatchIgnoreCase(std::string_view pattern, std::string_view text);
std::string_view Trim(std::string_view text);
// Splits "a;b;;c" into {"a","b","c"}: empty pieces are dropped, pieces are trimmed.
std::vector<std::string_view> SplitNonEmpty(std::string_view text, char separator);
// Parses a float the same way whatever the process locale is ("1.401298E-45" included); false on junk.
bool ParseFloat(std::string_view text, float& out);
bool ParseInt(std::string_view text, int& out);
bool ParseBool(std::string_view text, bool& out);

}  // namespace sky::inputstr
