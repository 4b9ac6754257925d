// The room browser's rows as the lobby's updates arrive: one row per room name, counts and the join button,
// removed rooms, and a browser closed and reopened.
#include <gtest/gtest.h>

#include "game/multiplayer/RoomListUI.h"
#include "game/multiplayer/RoomUIController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "tests/support/EngineFixture.h"

namespace skyvane {
namespace {

// The browser's callbacks are called by hand with made-up rooms, so the rows can be checked after
// each update without a server or any waiting.
class RoomBrowserTest : public sky::test::EngineTest {
 protected:
  RoomBrowserTest() {
    WriteContent("resources/CurrentRoom.json", R"({"type": "CurrentRoom"})");
    // Nobody listens here: the browser's connection fails at once and the rows are fed by hand.
    setenv("SKYVANE_ROOM_SERVER_URL", "http://127.0.0.1:9", 1);
    sky::GameObject* templ = sky::GameObject::Create("Row");
    row = templ->AddComponent<RoomListUI>();
    row->roomName = sky::GameObject::Create("Name")->AddComponent<sky::Text>();
    row->roomPlayers = sky::GameObject::Create("Players")->AddComponent<sky::Text>();
    sky::GameObject* join = sky::GameObject::Create("Join");
    row->joinButton = join->AddComponent<sky::Button>();
    // The texts and the button become children of the row, so copying the template brings them
    // along. The template stays hidden and only serves as the pattern.
    row->roomName->transform()->SetParent(templ->transform());
    row->roomPlayers->transform()->SetParent(templ->transform());
    join->transform()->SetParent(templ->transform());
    templ->SetActive(false);
    sky::GameObject* panel = sky::GameObject::Create("Browser");
    // The panel is switched off before the browser is added, and each test switches it on once the
    // fields below are filled in.
    panel->SetActive(false);
    browser = panel->AddComponent<RoomUIController>();
    browser->roomRowTemplate = row;
    browser->contentParent = sky::GameObject::Create("List")->transform();
    createButton = sky::GameObject::Create("Create");
    browser->createRoomButton = createButton;
    noRooms = sky::GameObject::Create("No Rooms");
    browser->noRoomsText = noRooms;
  }
  ~RoomBrowserTest() override { unsetenv("SKYVANE_ROOM_SERVER_URL"); }

  // Rooms seat two, so a count of 2 is a full room without a join button. The Id differs from the
  // name on purpose: rows are matched by name, but joining needs the Id.
  static sky::RoomInfo Room(const std::string& name, int players, bool removed = false) {
    sky::RoomInfo r;
    r.Id = name + "-id";
    r.Name = name;
    r.PlayerCount = players;
    r.MaxPlayers = 2;
    r.RemovedFromList = removed;
    return r;
  }
  // Gives each row as one line, such as "Ada's Room 1/2 join", with the last word only while the
  // button is active. References to destroyed rows are skipped.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const auto& r : browser->_currRooms) {
      RoomListUI* ui = r.Get();
      if (!ui) continue;
      out.push_back(ui->ShownName() + " " + ui->roomPlayers->text() +
                    (ui->joinButton->gameObject()->activeSelf() ? " join" : ""));
    }
    return out;
  }

  RoomListUI* row = nullptr;
  RoomUIController* browser = nullptr;
  sky::GameObject* createButton = nullptr;
  sky::GameObject* noRooms = nullptr;
};

TEST_F(RoomBrowserTest, RowsFollowTheLobbyByNameWithCountsAndAJoinButtonWhileASeatIsFree) {
  browser->gameObject()->SetActive(true);
  Step();
  EXPECT_FALSE(createButton->activeSelf()) << "hidden until the lobby is joined";
  browser->OnRoomListUpdate({Room("Ada's Room", 1), Room("Bo's Room", 2)});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Ada's Room 1/2 join", "Bo's Room 2/2"}));

  // "Gone" was not listed before and arrives already removed, so it must not get a row. The other
  // two swap their counts, which moves the join button from one row to the other.
  browser->OnRoomListUpdate({Room("Ada's Room", 2), Room("Bo's Room", 1), Room("Gone", 1, true)});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Ada's Room 2/2", "Bo's Room 1/2 join"})) << "updated, not doubled";

  browser->OnRoomListUpdate({Room("Ada's Room", 0, true)});
  // The step lets the removed row's destruction finish before the rows are read.
  Step();
  EXPECT_EQ(Rows(), std::vector<std::string>{"Bo's Room 1/2 join"});

  // The lobby is not really reached in this test, so its callback is called directly to bring up
  // the create button.
  browser->OnJoinedLobby();
  EXPECT_TRUE(createButton->activeSelf());
  EXPECT_FALSE(noRooms->activeSelf()) << "a room is listed";
  browser->OnRoomListUpdate({Room("Bo's Room", 0, true)});
  EXPECT_TRUE(noRooms->activeSelf()) << "the empty list says so";
  browser->OnRoomListUpdate({Room("Bo's Room", 1)});
  EXPECT_FALSE(noRooms->activeSelf());

  // Closed and opened again: every row goes, and the next update builds the list anew.
  browser->gameObject()->SetActive(false);
  // The rows are looked for in the whole scene after a step, so a row dropped from the list but
  // left alive would be found.
  Step();
  EXPECT_TRUE(browser->_currRooms.empty());
  EXPECT_TRUE(sky::FindObjectsOfType<RoomListUI>().empty());
  browser->gameObject()->SetActive(true);
  browser->OnRoomListUpdate({Room("Cy's Room", 1)});
  EXPECT_EQ(Rows(), std::vector<std::string>{"Cy's Room 1/2 join"});
}

TEST_F(RoomBrowserTest, OneClickJoinsOnceAndCarriesTheRoomIntoTheRaceScene) {
  browser->gameObject()->SetActive(true);
  Step();
  browser->OnRoomListUpdate({Room("Ada's Room", 1)});
  RoomListUI* shown = browser->_currRooms[0].Get();
  // A second update must not leave two click actions behind.
  browser->OnRoomListUpdate({Room("Ada's Room", 1)});
  // The update reuses the row and must replace its click action. With two listeners, one click
  // would join twice.
  EXPECT_EQ(shown->joinButton->onClick.listenerCount(), 1u);
  shown->joinButton->onClick.Invoke();
  ASSERT_TRUE(CurrentRoom::Shared()->roomInfo.has_value());
  EXPECT_EQ(CurrentRoom::Shared()->roomInfo->Id, "Ada's Room-id");
  // Called without a row's click, this is the create path. It must clear the room chosen above, or
  // the race scene would join that room instead of making a new one.
  browser->SwitchScene();
  EXPECT_FALSE(CurrentRoom::Shared()->roomInfo.has_value()) << "create leaves the room empty";
}

TEST_F(RoomBrowserTest, AnUnreachableServerSaysSo) {
  auto* message = sky::GameObject::Create("Message")->AddComponent<sky::Text>();
  browser->messageText = message;
  browser->gameObject()->SetActive(true);
  // The failure arrives some steps after the connection is tried. The loop ends as soon as a
  // message is there and gives up after 300 steps, leaving the check below to fail on an empty
  // text.
  for (int i = 0; i < 300 && message->text().empty(); ++i) Step();
  EXPECT_EQ(message->text(), RoomUIController::kCannotConnect);
}

}  // namespace
}  // namespace skyvane
