// The JSON object mapper: records to and from JSON text by the same field declarations that load scenes
// (Fields.h), with the rules a web API needs rather than a content file's:
// - writing: every declared field under its name; a record marked `static constexpr bool kJsonOmitNulls =
//   true` leaves out members whose value is null (an empty std::optional);
// - reading: by name, keys no field claims are ignored, a value of the wrong type (or out of the field's
//   range) fails the whole read with one error text, and the target is only changed when the read succeeds,
//   so a caller never sees a half-filled record. Nothing is thrown.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Fields.h"

namespace sky {

class JsonMapper {
 public:
  template <class T>
  static Json ToValue(const T& value) {
    Json j;
    WriteContext ctx;
    ctx.objectMapper = true;
    FieldCodec<T>::Write(value, j, ctx);
    return j;
  }

  // Compact JSON text, UTF-8 without a byte-order mark.
  template <class T>
  static std::string Serialize(const T& value) {
    return Dump(ToValue(value));
  }

  // Reads a parsed value into `out` (all or nothing). False with `error` naming the first fault.
  template <class T>
  static bool FromValue(const Json& j, T& out, std::string& error) {
    T fresh{};
    ReadContext ctx("JSON");
    ctx.UseObjectMapperRules();
    try {
      FieldCodec<T>::Read(fresh, j, ctx);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    if (ctx.errors() > 0) {
      error = ctx.firstError();
      return false;
    }
    out = std::move(fresh);
    return true;
  }

  template <class T>
  static bool Deserialize(std::string_view text, T& out, std::string& error) {
    Json j;
    if (!Parse(text, j, error)) return false;
    return FromValue(j, out, error);
  }

  // Parses JSON text into a document. False with `error` for text that is not JSON (never throws).
  static bool Parse(std::string_view text, Json& out, std::string& error);
  static std::string Dump(const Json& j);
};

}  // namespace sky
