#include "platform/app/SanitizerDriverPin.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SKY_ASAN 1
#endif

#ifdef SKY_ASAN
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace sky {

#ifdef SKY_ASAN
namespace {
bool IsGlDriver(const char* path) {
  for (const char* part : {"_dri.so", "libGLX_mesa", "libEGL_mesa", "libgallium", "libLLVM", "libglapi"}) {
    if (std::strstr(path, part) != nullptr) return true;
  }
  return false;
}
}  // namespace

void PinGlDriverForLeakChecks() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // RTLD_NOLOAD takes another reference to an object already loaded; RTLD_NODELETE keeps it past every
        // dlclose. The handle is never closed on purpose.
        if (info->dlpi_name != nullptr && IsGlDriver(info->dlpi_name))
          (void)dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#else
void PinGlDriverForLeakChecks() {}
#endif

}  // namespace sky
