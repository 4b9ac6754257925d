/*
 * Recognises PNG and JPEG data by its leading bytes and decodes it to tightly packed 8-bit RGBA.
 * DecodeImage picks the decoder; both decoders compare the header's dimensions with the limit
 * before they allocate pixels, and both fill a local vector that reaches the caller only on
 * success. The PNG path learns of failure from return values. libjpeg reports errors through a
 * longjmp, so the JPEG path is split into an outer function that owns the objects and an inner one
 * that can be jumped back into.
 */
#include "platform/render/ImageDecoder.h"

#include <fmt/format.h>
#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace sky {

namespace {

bool IsPng(std::span<const uint8_t> b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }
bool IsJpeg(std::span<const uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

std::string TooLarge(uint32_t w, uint32_t h, uint32_t maxSide) {
  return fmt::format("a {}x{} picture is larger than {} a side", w, h, maxSide);
}

bool DecodePng(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& error, uint32_t maxSide) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng checks this field, so it has to be set before the first call; the rest of the struct
  // must start out zeroed.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = fmt::format("not a readable PNG ({})", image.message);
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide) {
    error = TooLarge(image.width, image.height, maxSide);
    png_image_free(&image);
    return false;
  }
  // Asks libpng to convert whatever the file holds (grey, palette, 16-bit) to 8-bit RGBA.
  // PNG_IMAGE_SIZE depends on the format, so this comes first: 100x50 then needs 100 * 4 * 50 =
  // 20000 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    error = fmt::format("damaged PNG ({})", image.message);
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgba = std::move(pixels);
  return true;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the decode.
struct JpegErrors {
  // Must stay the first member: libjpeg only knows the address of the manager, and JpegFail casts
  // that back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->back, 1);
}

void JpegQuiet(j_common_ptr) {}  // warnings about damaged data: the outcome says enough

// Plain C state only between setjmp and longjmp; the pixels live in the caller's vector.
bool DecodeJpegInto(std::span<const uint8_t> bytes, jpeg_decompress_struct& info, JpegErrors& errors,
                    std::vector<uint8_t>& pixels, int& width, int& height, std::string& error, uint32_t maxSide) {
  // Returns 0 when first called and 1 when JpegFail jumps back here, so it has to run before any
  // libjpeg call that can fail.
  if (setjmp(errors.back) != 0) {
    error = fmt::format("damaged JPEG ({})", errors.message);
    return false;
  }
  jpeg_create_decompress(&info);
  // Bounds libjpeg's own work memory (progressive pictures keep every coefficient).
  info.mem->max_memory_to_use = 256L << 20;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    error = "not a readable JPEG";
    return false;
  }
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > maxSide || info.image_height > maxSide) {
    error = TooLarge(info.image_width, info.image_height, maxSide);
    return false;
  }
  // jpeg_read_header fills in default output settings, so the override belongs between it and
  // jpeg_start_decompress. JPEG has no alpha; libjpeg-turbo writes 255 there.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  // Widened before multiplying. A 100 pixel wide picture has a stride of 400, so row 3 starts at
  // byte 1200.
  const size_t stride = static_cast<size_t>(info.output_width) * 4;
  pixels.assign(stride * info.output_height, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + stride * info.output_scanline;
    // Stopping early does not pass as success: jpeg_finish_decompress raises an error when rows
    // are still missing, which ends in the setjmp branch.
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  jpeg_finish_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  return true;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                std::string& error, uint32_t maxSide) {
  jpeg_decompress_struct info;
  // Zeroed so that jpeg_destroy_decompress below finds a null memory manager, and does nothing, if
  // creation itself failed.
  std::memset(&info, 0, sizeof info);
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegFail;
  errors.manager.output_message = JpegQuiet;
  std::vector<uint8_t> pixels;
  const bool ok = DecodeJpegInto(bytes, info, errors, pixels, width, height, error, maxSide);
  // Reached after success, a refusal and a jump alike, so libjpeg's memory is released in this one
  // place.
  jpeg_destroy_decompress(&info);
  if (ok) rgba = std::move(pixels);
  return ok;
}

}  // namespace

bool DecodeImage(std::span<const uint8_t> bytes, int& width, int& height, std::vector<uint8_t>& rgba,
                 std::string& error, uint32_t maxSide) {
  // A caller can lower the limit but not raise it: 512 stays 512, 20000 becomes 8192.
  maxSide = std::min(maxSide, kMaxImageSide);
  if (IsPng(bytes)) return DecodePng(bytes, width, height, rgba, error, maxSide);
  if (IsJpeg(bytes)) return DecodeJpeg(bytes, width, height, rgba, error, maxSide);
  error = "not a picture (neither a PNG nor a JPEG)";
  return false;
}

}  // namespace sky
