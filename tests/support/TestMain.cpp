// GoogleTest entry point for every suite: registers the modules the suite links, and keeps the console log quiet
// unless SKYVANE_TEST_LOG is set, so failures show the test's own output rather than engine chatter.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Log.h"
#include "tests/support/LinkedModules.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("SKYVANE_TEST_LOG") == nullptr) sky::Log::SetConsole(false);
  sky::test::RegisterLinkedModules();
  return RUN_ALL_TESTS();
}
