// The compiled halves of the stb libraries, for the browser build. On the desktop Debian's libstb holds them;
// in the page they are built here, from the same headers, once. (stb_vorbis leaves one-letter macros behind,
// which is why tinygltf's half has a file of its own.)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
// stb_vorbis is its implementation unless told to be a header only.
#include <stb_vorbis.h>
