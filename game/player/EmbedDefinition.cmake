# Writes the definition JSON into a C++ source as a raw string literal (run at build time by the module).
file(READ "${IN}" json)
string(FIND "${json}" ")skyvane_json\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} contains the raw-string delimiter used to embed it")
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${IN}; edit that file instead.\n#include \"game/player/NimbrelSkyvane.h\"\n\nnamespace skyvane {\n\nstd::string_view NimbrelSkyvane::DefinitionJson() {\n  static constexpr char kJson[] = R\"skyvane_json(${json})skyvane_json\";\n  return {kJson, sizeof(kJson) - 1};\n}\n\n}  // namespace skyvane\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
