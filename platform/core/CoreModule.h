// Makes the kernel's own resource kinds (text files) known to Resources (see platform/core/Registration.h).
#pragma once

namespace sky {

void RegisterCoreModule();

}  // namespace sky
