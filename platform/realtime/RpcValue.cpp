/*
 * Reads remote-call arguments and turns values into text. The numeric readers share one template
 * that accepts each of the three number kinds, while the bool and string readers take only their
 * own kind. A missing index or an unsuitable kind gives the fallback, or an empty string, never an
 * exception.
 */
#include "platform/realtime/RpcValue.h"

#include <fmt/format.h>

namespace sky {

std::string RpcValueToString(const RpcValue& value) {
  struct Visitor {
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    // Formatted as a float, not widened to double, so 0.1f reads "0.1" and not
    // "0.10000000149011612".
    std::string operator()(float f) const { return fmt::format("{}", f); }
    std::string operator()(double d) const { return fmt::format("{}", d); }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, value);
}

namespace {
// A bool is not a number here, and `out` stays untouched on failure. Narrowing can round: the
// int32 16777217 read as float gives 16777216.
template <class T>
bool AsNumber(const RpcArgs& args, size_t index, T& out) {
  if (index >= args.size()) return false;
  const RpcValue& v = args[index];
  if (auto* f = std::get_if<float>(&v)) out = static_cast<T>(*f);
  else if (auto* d = std::get_if<double>(&v)) out = static_cast<T>(*d);
  else if (auto* i = std::get_if<int32_t>(&v)) out = static_cast<T>(*i);
  else return false;
  return true;
}
}  // namespace

float RpcArgFloat(const RpcArgs& args, size_t index, float fallback) {
  float out = fallback;
  return AsNumber(args, index, out) ? out : fallback;
}

double RpcArgDouble(const RpcArgs& args, size_t index, double fallback) {
  double out = fallback;
  return AsNumber(args, index, out) ? out : fallback;
}

bool RpcArgBool(const RpcArgs& args, size_t index, bool fallback) {
  if (index >= args.size()) return fallback;
  if (auto* b = std::get_if<bool>(&args[index])) return *b;
  return fallback;
}

std::string RpcArgString(const RpcArgs& args, size_t index) {
  if (index >= args.size()) return {};
  if (auto* s = std::get_if<std::string>(&args[index])) return *s;
  return {};
}

}  // namespace sky
