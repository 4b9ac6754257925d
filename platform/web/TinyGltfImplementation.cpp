// The compiled half of tinygltf, for the browser build (Debian's libtinygltf holds it on the desktop).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
