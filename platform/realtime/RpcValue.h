// The values that cross the realtime service: remote-call arguments and room properties. Kept to the few
// kinds the race protocol uses, so every client reads them back the same way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace sky {

using RpcValue = std::variant<bool, int32_t, float, double, std::string>;
using RpcArgs = std::vector<RpcValue>;
// Room properties by name; names are literals shared by every client.
using RoomProperties = std::map<std::string, RpcValue>;

// The value's text form ("True"/"False" for booleans, plain digits for numbers), as a property reads when
// code asks for its text.
std::string RpcValueToString(const RpcValue& value);

// Argument access that tolerates a sender using another numeric kind; `fallback` when absent or not a number.
float RpcArgFloat(const RpcArgs& args, size_t index, float fallback = 0.0f);
double RpcArgDouble(const RpcArgs& args, size_t index, double fallback = 0.0);
bool RpcArgBool(const RpcArgs& args, size_t index, bool fallback = false);
std::string RpcArgString(const RpcArgs& args, size_t index);

}  // namespace sky
