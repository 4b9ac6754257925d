// tinygltf's implementation, compiled with the game's code rather than taken from the system's library: models
// and their animations come from content hosts, so this parser is built with the sanitizers in sanitizer builds
// and the fuzz targets see inside it. Pictures inside a model are decoded by the game's own image decoder (see
// GltfLoader), never by tinygltf's bundled one, and no picture is read from a file beside the model.
#define TINYGLTF_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop
