/*
 * Checks that the desktop services keep a device identifier and pass web links to a browser
 * command. Both tests work in a temporary directory. The first makes it the user data directory,
 * so the stored identifier can be read back and damaged, and resets the setting at the end. The
 * second replaces the browser with a shell script that writes its argument count and first
 * argument to a file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/app/AppServices.h"
#include "platform/prefs/DataDirectory.h"
#include "tests/support/EngineFixture.h"

namespace sky {
namespace {

TEST(AppServices, DeviceIdentifierIsMadeOnceAndKept) {
  test::TempDir dir;
  SetUserDataDirectory(dir.path());
  std::string id = DesktopAppServices().deviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  // A later run of the app reads the same one back.
  EXPECT_EQ(DesktopAppServices().deviceUniqueIdentifier(), id);
  // A damaged file is replaced rather than trusted.
  dir.Write("device_id", "not-an-id\n");
  std::string fresh = DesktopAppServices().deviceUniqueIdentifier();
  EXPECT_NE(fresh, id);
  EXPECT_EQ(fresh.size(), 32u);
  SetUserDataDirectory({});
}

TEST(AppServices, LinksGoToTheBrowserAsOneArgumentAndOnlyWebLinksAreOpened) {
  test::TempDir dir;
  std::string out = (dir.path() / "args.txt").string();
  std::string script = dir.Write("browser.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > " + out + "\n");
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  DesktopAppServices services;
  services.SetBrowserCommand(script);
  const std::string url = "https://example.org/a b;$(touch pwned)&x=1";
  ASSERT_TRUE(services.OpenURL(url));
  std::string got;
  // The script runs as its own process, so its output is polled for up to 200 times 10 ms, two
  // seconds in all.
  for (int i = 0; i < 200 && got.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::getline(in, got);
  }
  // The leading 1 is the argument count: the space and the semicolon did not split the link.
  EXPECT_EQ(got, "1|" + url);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "-n https://x", "https://x\nrm"})
    EXPECT_FALSE(services.OpenURL(bad)) << bad;
}

}  // namespace
}  // namespace sky
