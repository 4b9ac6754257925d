// The avatar selection panel against the real local platform server, which also serves the avatars' bundles
// and pictures: the rows of the shipped list, a guest's choice kept on the device, a logged-in player's choice
// stored at the platform and read back at the next login.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "game/avatars/NFTSelectionUIController.h"
#include "game/backend/APIController.h"
#include "game/backend/AvatarList.h"
#include "game/core/EventManager.h"
#include "game/core/GameController.h"
#include "game/core/GamePreferences.h"
#include "platform/content/BundleWriter.h"
#include "platform/core/Base64.h"
#include "platform/core/TextAsset.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/platform/PlatformStore.h"
#include "tests/game_backend/BackendFixture.h"
#include "tests/support/LocalPlatform.h"

namespace skyvane::test {
namespace {

namespace fs = std::filesystem;

struct Avatar {
  const char* name;
  const char* code;
  const char* file;
};
constexpr Avatar kAvatars[] = {{"Zoli", "ZOLI", "avtr_base"}, {"Quillo", "QUILLO", "avtr_pnt"}, {"Morvant", "MORVANT", "avtr_ptg"}};

class AvatarSelectionEndToEndTest : public BackendTest {
 protected:
  void SetUp() override {
    // The avatars' bundles in a folder the platform server serves under /content/.
    const fs::path served = content.path() / "served";
    fs::create_directories(served / "bundles");
    for (const Avatar& a : kAvatars) {
      sky::BundleWriter writer;
      writer.Add(fmt::format("avatars/{}.gltf", a.file),
                 R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "Body"}]})");
      ASSERT_TRUE(writer.WriteFile(served / "bundles" / (std::string(a.file) + ".skb")));
    }
    ASSERT_TRUE(platform.Start({"--content", "/content/=" + served.string()}));
    std::string list = "[";
    for (const Avatar& a : kAvatars)
      list += fmt::format(R"({}{{"name": "{}", "code": "{}", "webgl_url": "{}/content/bundles/{}.skb"}})",
                          list.size() > 1 ? "," : "", a.name, a.code, platform.url(), a.file);
    WriteContent("resources/data/DefaultNimbrels.json", list + "]");

    auto config = std::make_shared<GamingAPIConfig>();
    config->PointAtLocalServer(platform.url());
    Build();
    StartServices(config, sky::test::LocalPlatform::kGameKey);
    identity->devGamingApiUrlConfig = config;
    // The holder of the selected avatar (its start-up downloads are not what is tested here).
    auto* holder = sky::GameObject::Create("API");
    holder->SetActive(false);
    api = holder->AddComponent<APIController>();
    GameController::Instance()->_ApiController = api;
  }

  // The panel as the loading scene holds it: rows made from a template, a turntable, a name text.
  void MakePanel() {
    auto* root = sky::GameObject::Create("Avatar Panel");
    auto* row = sky::GameObject::CreateWithTransform("Row", sky::ComponentTypeOf<sky::RectTransform>());
    row->AddComponent<NFTUIItem>();
    row->AddComponent<sky::Button>();
    row->SetActive(false);
    panel = root->AddComponent<NFTSelectionUIController>();
    panel->itemTemplate = row;
    panel->rootTransform = root->transform();
    panel->characterRootObject = sky::GameObject::Create("Turntable");
    panel->nameText = sky::GameObject::CreateWithTransform("Name", sky::ComponentTypeOf<sky::RectTransform>())
                          ->AddComponent<sky::Text>();
    panel->defaultNimbrelsJSON = sky::Resources::Load<sky::TextAsset>(kDefaultAvatarList);
    ASSERT_NE(panel->defaultNimbrelsJSON, nullptr);
  }
  void Click(int row) {
    auto* button = panel->ListOfUIItems.at(row)->gameObject()->GetComponent<sky::Button>();
    button->onClick.Invoke();
  }

  sky::test::LocalPlatform platform;
  APIController* api = nullptr;
  NFTSelectionUIController* panel = nullptr;
};

TEST_F(AvatarSelectionEndToEndTest, TheChoiceIsKeptOnTheDeviceAndAtThePlatformAndComesBackAtTheNextLogin) {
  MakePanel();
  GameController* hub = GameController::Instance();
  ASSERT_TRUE(WaitFor([&] { return hub->totaltotalDownloadedNimbrels >= 3; })) << "every row's bundle arrives";
  ASSERT_EQ(panel->ListOfUIItems.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    NFTUIItem* row = panel->ListOfUIItems[i].Get();
    EXPECT_EQ(row->gameObject()->name(), fmt::format(" InventoryItem ({})", i));
    EXPECT_EQ(row->refmodelKestrix.name, kAvatars[i].name);
    EXPECT_NE(row->avatar_model.Get(), nullptr) << "the row's model came over HTTP";
  }
  // Nothing chosen yet: the first default, and a guest sends nothing.
  EXPECT_EQ(api->SelectedKestrixNFT.name, "Zoli");
  panel->Open();
  EXPECT_EQ(panel->nameText->text(), "Zoli");

  // A guest's click is kept on the device.
  Click(2);
  EXPECT_EQ(api->SelectedKestrixNFT.name, "Morvant");
  EXPECT_EQ(GamePreferences::GetSelectedNFT(), "MORVANT");
  EXPECT_EQ(panel->StoredOrFirstDefault()->name, "Morvant") << "the next start restores it";

  // Logged in, a click is stored at the platform too.
  LogIn(platform.Token("p9", "Pilot"));
  EventManager::InvokeOnLogin();  // as the identity holder does once the platform has answered
  ASSERT_TRUE(WaitFor([&] { return log.Contains("Data From Request"); })) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
  Click(1);
  ASSERT_TRUE(WaitFor([&] { return log.Contains("Character SET: Success"); }));
  EXPECT_EQ(api->SelectedKestrixNFT.name, "Quillo");

  // Another device (nothing kept on it) logs in as the same player: the platform's choice comes back.
  api->SelectedKestrixNFT = KestrixInventoryResponse{};
  GamePreferences::SetSelectedNFT("");
  log.Clear();
  EventManager::InvokeOnLogin();
  ASSERT_TRUE(WaitFor([&] { return log.Contains("Data From Request"); }));
  Step(2);
  EXPECT_EQ(api->SelectedKestrixNFT.name, "Quillo");
  EXPECT_EQ(api->SelectedKestrixNFT.webgl_url, panel->totalDefaultNimbrels[1].webgl_url)
      << "the game's own record, not the stored one";
  EXPECT_EQ(panel->nameText->text(), "Quillo");
}

// A choice the platform holds broken (written by an older server, or by hand into its database) is read at
// login with one warning; the avatar is the one kept on the device, and nothing broken reaches the device.
TEST_F(AvatarSelectionEndToEndTest, ABrokenStoredChoiceFallsBackWithOneLineAndIsNotKept) {
  MakePanel();
  GameController* hub = GameController::Instance();
  ASSERT_TRUE(WaitFor([&] { return hub->totaltotalDownloadedNimbrels >= 3; }));
  Click(2);  // a guest's choice, kept on the device
  ASSERT_EQ(GamePreferences::GetSelectedNFT(), "MORVANT");
  LogIn(platform.Token("p7", "Pilot"));

  struct Case {
    const char* what;
    std::string data;
    const char* line;
  };
  const Case cases[] = {
      {"not Base64", "%%%not-base64", "The stored avatar choice is not Base64 text; the default avatar is used"},
      {"not a record", sky::Base64Encode("{\"name\": \"Zo"), "The stored avatar is not an avatar record"},
      {"a record of the wrong shape", sky::Base64Encode(R"({"name": ["Quillo"], "code": 5})"),
       "The stored avatar is not an avatar record"},
  };
  sky::platformserver::PlatformStore store;
  std::string error;
  ASSERT_TRUE(store.Open((platform.folder().path() / "platform.sqlite").string(), error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store.SetAvatar("p7", {"NIMBREL", "DEFAULT", c.data}));
    api->SelectedKestrixNFT = KestrixInventoryResponse{};
    log.Clear();
    EventManager::InvokeOnLogin();
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Data From Request"); }));
    Step(2);
    EXPECT_EQ(log.Count(c.line), 1) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
    EXPECT_EQ(log.CountLevel(sky::LogLevel::Error), 0) << fmt::format("{}", fmt::join(log.Texts(), "\n"));
    EXPECT_EQ(api->SelectedKestrixNFT.name, "Morvant") << "the device's own choice";
    EXPECT_EQ(GamePreferences::GetSelectedNFT(), "MORVANT");
    EXPECT_FALSE(log.Contains("Character SET")) << "falling back stores nothing at the platform";
  }
}

}  // namespace
}  // namespace skyvane::test
