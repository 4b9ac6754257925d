// The save record kept on the device: coins and gems gathered over all runs and the best score. Stored as
// JSON text with exactly the keys "coins", "gems" and "score", in that order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Fields.h"

namespace skyvane {

class SaveModel {
 public:
  int32_t coins = 0;
  int32_t gems = 0;
  float score = 0.0f;

  void Fields(sky::FieldVisitor& v) {
    v("coins", coins);
    v("gems", gems);
    v("score", score);
  }

  std::string ToJson() const;
  // Reads stored text. The text comes from the device and may be damaged or edited by hand: anything that
  // is not an object of in-range numbers is refused, with the reason in `why`, and `out` is left alone.
  // "coins" and "score" must be there; "gems" may be missing and reads as 0.
  static bool FromStored(std::string_view text, SaveModel& out, std::string& why);
};

}  // namespace skyvane
