// The compiled half of stb_image_write (screenshots), for the browser build. On the desktop Debian's libstb
// holds it; in the page it is built here, from the same header, once.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
