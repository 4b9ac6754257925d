// The registration of every module a test or benchmark program links (platform/core/Registration.h). CMake
// writes its body from the program's libraries (sky_write_linked_modules in cmake/Skyvane.cmake); the shared
// mains call it before anything runs.
#pragma once

namespace sky::test {

void RegisterLinkedModules();

}  // namespace sky::test
