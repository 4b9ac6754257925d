// Any bytes handed to the font reader as a TrueType file: refused, or measured and baked into an atlas without
// reading outside the file.
#include <cstdint>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Font.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto font = sky::Font::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz");
  if (!font) return 0;
  const char* text = "Score 845 \xE2\x9C\x88 AV";
  (void)font->MeasureText(text, 18.0f);
  (void)font->Kerning('A', 'V', 18.0f);
  (void)font->LineHeight(18.0f);
  (void)font->WrapLines(text, 12.0f, 40.0f);
  (void)font->AtlasFor(9.0f);
  return 0;
}
