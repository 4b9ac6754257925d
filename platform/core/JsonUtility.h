// Field-only JSON for plain records: the keys are the declared field names, in declaration order.
// Missing keys keep the record's defaults; text that is not a JSON object is refused with a log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Fields.h"

namespace sky {

class JsonUtility {
 public:
  template <class T>
  static std::string ToJson(const T& record, bool prettyPrint = false) {
    Json j;
    WriteContext ctx;
    FieldCodec<T>::Write(record, j, ctx);
    return prettyPrint ? j.dump(4) : j.dump();
  }

  // Reads `text` over `record`. Returns false (and logs, naming `what`) when the text is not a JSON object
  // or a field has the wrong type; fields read before the fault keep their new values.
  template <class T>
  static bool FromJsonOverwrite(std::string_view text, T& record, const std::string& what = "JSON text") {
    Json j;
    if (!Parse(text, j, what)) return false;
    ReadContext ctx(what);
    FieldCodec<T>::Read(record, j, ctx);
    return ctx.errors() == 0;
  }

  template <class T>
  static std::optional<T> FromJson(std::string_view text, const std::string& what = "JSON text") {
    T record{};
    if (!FromJsonOverwrite(text, record, what)) return std::nullopt;
    return record;
  }

  static bool Parse(std::string_view text, Json& out, const std::string& what);
};

}  // namespace sky
