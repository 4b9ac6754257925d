// Two and three C++ clients in one room on the real room server: the lobby, full rooms, the master client,
// properties, remote calls with their target groups and buffer, networked objects, transforms, a client
// whose connection drops and comes back, and the server going away.
#include <algorithm>

#include "tests/realtime_online/OnlineClients.h"

namespace sky::test {

// The one definition of the member declared in OnlineClients.h. It stands in a source file because
// several files include that header, and a definition there would clash at link time.
RoomServer* OnlineTest::server_ = nullptr;

namespace {

class RoomsOnlineTest : public OnlineTest {};

TEST_F(RoomsOnlineTest, TheLobbyListsAnotherClientsRoomLiveAndAFullRoomTurnsAwayAThird) {
  TestClient browser(url(), "browser");
  Connect(browser);
  ASSERT_TRUE(browser->JoinLobby());
  ASSERT_TRUE(PumpUntil({&browser}, [&] { return browser.heard.Heard("joinedLobby"); }));

  TestClient host(url(), "host");
  CreateRoom(host, "Lobby Room");
  EXPECT_TRUE(host.heard.Heard("created"));
  EXPECT_EQ(host->Room()->Name, "Lobby Room");
  EXPECT_TRUE(host->IsMasterClient());
  // One player in a room for two: the default RoomOptions used by CreateRoom give two seats, which
  // the full-room check below depends on.
  ASSERT_TRUE(PumpUntil({&browser, &host}, [&] { return browser.heard.Heard("room:Lobby Room:1/2"); }));

  // A copy rather than a reference, because later lobby updates append to roomList and may move
  // its elements.
  const RoomInfo listed = browser.heard.roomList.back();
  TestClient guest(url(), "guest");
  Join(guest, listed.Id);
  EXPECT_FALSE(guest->IsMasterClient());
  // The guest's arrival is told in two places, to the lobby as a new count and to the host as a
  // player, so all three clients are pumped.
  ASSERT_TRUE(PumpUntil({&browser, &host, &guest}, [&] {
    return browser.heard.Heard("room:Lobby Room:2/2") && host.heard.Heard("entered:guest");
  }));
  EXPECT_EQ(guest->Room()->PlayerCount(), 2);

  TestClient third(url(), "third");
  Connect(third);
  // True means only that the request went out. The refusal for a full room comes later as a
  // callback.
  ASSERT_TRUE(third->JoinRoom(listed));
  ASSERT_TRUE(PumpUntil({&third}, [&] { return third.heard.Heard("joinFailed"); }));
  // After the refusal the client is back where it was before asking, still connected and able to
  // try another room.
  EXPECT_EQ(third->state(), ClientState::ConnectedToMaster);
  EXPECT_EQ(host->Room()->PlayerCount(), 2);

  // Emptied, the room closes and leaves the list.
  host->LeaveRoom();
  guest->LeaveRoom();
  ASSERT_TRUE(PumpUntil({&browser, &host, &guest}, [&] {
    return browser.heard.Heard("room:Lobby Room:removed") && host.heard.Heard("left") && guest.heard.Heard("left");
  }));
}

TEST_F(RoomsOnlineTest, ATakenNameGetsANumberAndTheMasterPassesOnWhenItLeaves) {
  TestClient first(url(), "first");
  CreateRoom(first, "Twin");
  TestClient second(url(), "second");
  // The first client is still in its room, so the name is in use and the second room is given a
  // number.
  CreateRoom(second, "Twin");
  EXPECT_EQ(second->Room()->Name, "Twin (2)");

  TestClient guest(url(), "guest");
  // Joins by id, which picks the first client's room and not the other one that asked for the same
  // name.
  Join(guest, first->Room()->Id);
  ASSERT_TRUE(PumpUntil({&first, &guest}, [&] { return first.heard.Heard("entered:guest"); }));
  first->LeaveRoom();
  ASSERT_TRUE(PumpUntil({&first, &guest}, [&] { return guest.heard.Heard("master:guest"); }));
  // Not waited for separately: the departure must have been heard by the time the new master is
  // announced.
  EXPECT_TRUE(guest.heard.Heard("playerLeft:first"));
  EXPECT_TRUE(guest->IsMasterClient());
}

TEST_F(RoomsOnlineTest, PropertiesReachEveryoneInTheServersOrderAndTheServerKeepsTheCount) {
  TestClient host(url(), "host");
  CreateRoom(host, "Props");
  TestClient guest(url(), "guest");
  Join(guest, host->Room()->Id);
  // Both values travel in one call and count as one property update.
  host->SetRoomProperties({{"StartTime", 41.5}, {"HasRaceEnded", false}});
  host->CountRoomProperty("AddedPlayers");
  guest->CountRoomProperty("AddedPlayers");
  guest->CountRoomProperty("AddedPlayers");
  // Three counts end at 2, as the first one puts the property at 0 and the next two add one each.
  // The host should see four updates, one for the pair of values and three for the counts, so it
  // also hears about its own changes.
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] {
    // Stays null until the property first arrives, which the condition reads as not there yet.
    const RpcValue* v = nullptr;
    auto it = guest->Room()->Properties.find("AddedPlayers");
    if (it != guest->Room()->Properties.end()) v = &it->second;
    return v && RpcValueToString(*v) == "2" && host.heard.propertyUpdates.size() >= 4;
  }));
  // Compares the whole maps, so a value that ended up different on either side would show.
  EXPECT_EQ(guest->Room()->Properties, host->Room()->Properties);
  EXPECT_DOUBLE_EQ(RpcArgDouble({guest->Room()->Properties.at("StartTime")}, 0), 41.5);
  EXPECT_EQ(RpcValueToString(guest->Room()->Properties.at("HasRaceEnded")), "False");

  // A write the server keeps for itself is refused; the count stands.
  guest->SetRoomProperties({{"AddedPlayers", std::string("9")}});
  // A marker sent after the refused write. Once the host sees it, the server has already dealt
  // with the earlier message from the same client, so the count can be checked without a fixed
  // wait.
  guest->SetRoomProperties({{"Marker", 1}});
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host->Room()->Properties.count("Marker") == 1; }));
  EXPECT_EQ(RpcValueToString(host->Room()->Properties.at("AddedPlayers")), "2");
}

TEST_F(RoomsOnlineTest, CallsReachTheirTargetGroupsAndBufferedOnesReachALateJoinerUntilTheirViewGoes) {
  TestClient host(url(), "host");
  CreateRoom(host, "Buffered");
  const int32_t view = host->AllocateViewIds(1);
  roommsg::Instantiate avatar;
  avatar.prefab = "Racer";
  avatar.viewId = view;
  avatar.position = {-0.25f, 0, 10};
  // This and the three calls below go out while the host is alone, so whatever the guest hears of
  // them comes from what the server kept.
  host->SendInstantiate(avatar);
  host->SendRpc(7, "SpawnLevel", {std::string("0121"), std::string("")}, 3);  // all, buffered (scene view)
  host->SendRpc(view, "Wave", {}, 4);                                          // others, buffered
  host->SendRpc(view, "NowOnly", {}, 1);                                       // others, not buffered

  TestClient guest(url(), "guest");
  Join(guest, host->Room()->Id);
  // Two calls are due, SpawnLevel and Wave. NowOnly was not buffered; had it come late it would
  // sit at index 2, where ViaServer is expected further down.
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.heard.calls.size() >= 2; }));
  ASSERT_EQ(guest.heard.created.size(), 1u);
  // The sender never set the owner; it arrives filled in with the host's actor number.
  EXPECT_EQ(guest.heard.created[0].owner, host->LocalActor());
  EXPECT_FLOAT_EQ(guest.heard.created[0].position[0], -0.25f);
  EXPECT_EQ(guest.heard.calls[0].method, "SpawnLevel");
  EXPECT_EQ(guest.heard.calls[0].sender, host->LocalActor());
  EXPECT_EQ(std::get<std::string>(guest.heard.calls[0].args[0]), "0121");
  EXPECT_EQ(guest.heard.calls[1].method, "Wave");

  // Target groups once both are in: the master group reaches the master only.
  guest->SendRpc(7, "ToMaster", {}, 2);
  guest->SendRpc(7, "ViaServer", {1.5}, 5);
  // The host should have exactly these two calls, because its own SpawnLevel to all is not
  // reported back through the recorder. The guest has its two buffered calls plus ViaServer, which
  // makes three.
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] {
    return host.heard.calls.size() >= 2 && guest.heard.calls.size() >= 3;
  }));
  EXPECT_EQ(host.heard.calls[0].method, "ToMaster");
  EXPECT_EQ(host.heard.calls[1].method, "ViaServer");
  EXPECT_EQ(guest.heard.calls[2].method, "ViaServer") << "via the server comes back to its sender";

  // A removed view takes its buffered calls with it; the scene view's call stays for the next joiner.
  host->SendDestroy(view);
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return !guest.heard.destroyed.empty(); }));
  EXPECT_EQ(guest.heard.destroyed[0], view);
  // The room has two seats, so the guest must be gone before the late client can join.
  guest->LeaveRoom();
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host.heard.Heard("playerLeft:guest"); }));
  TestClient late(url(), "late");
  Join(late, host->Room()->Id);
  // A fixed time rather than a condition: waiting for one call would succeed at once and miss a
  // wrongly kept Wave arriving just after it.
  PumpFor({&host, &late}, 0.3);
  ASSERT_EQ(late.heard.calls.size(), 1u);
  EXPECT_EQ(late.heard.calls[0].method, "SpawnLevel");
  EXPECT_TRUE(late.heard.created.empty());
}

TEST_F(RoomsOnlineTest, TransformsGoFromTheOwnerToTheOthersOnly) {
  TestClient host(url(), "host");
  CreateRoom(host, "Transforms");
  TestClient guest(url(), "guest");
  Join(guest, host->Room()->Id);
  roommsg::Instantiate avatar;
  avatar.prefab = "Racer";
  avatar.viewId = host->AllocateViewIds(1);
  host->SendInstantiate(avatar);
  // The guest has to know the object before transforms for it are sent.
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return !guest.heard.created.empty(); }));
  for (int i = 0; i < 5; ++i) {
    roommsg::TransformRecord r;
    r.viewId = avatar.viewId;
    r.position = {0.25f, 1.0f, 10.0f + i};
    host->QueueTransform(r);
    // Pumping after each record sends it as a batch of its own, hence five batches below. Their z
    // values run from 10 to 14.
    host->Pump();
  }
  // Someone else's view is not the guest's to move.
  roommsg::TransformRecord forged;
  forged.viewId = avatar.viewId;
  // Only queued here; it goes out when the guest is pumped in the wait below.
  guest->QueueTransform(forged);
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.heard.transformBatches == 5; }));
  EXPECT_FLOAT_EQ(guest.heard.lastTransform.position[2], 14.0f);
  PumpFor({&host, &guest}, 0.2);
  // Zero covers two cases: the host does not get its own transforms back, and the guest's forged
  // record was not passed on.
  EXPECT_EQ(host.heard.transformBatches, 0);
  // The forged record is dropped without costing the guest its place in the room.
  EXPECT_EQ(guest->state(), ClientState::InRoom);
}

TEST_F(RoomsOnlineTest, ADroppedClientRejoinsItsSeatAndHearsWhatWasSaidMeanwhile) {
  TestClient host(url(), "host");
  CreateRoom(host, "Rejoin");
  TestClient guest(url(), "guest");
  Join(guest, host->Room()->Id);
  // Noted before the drop, to compare with the number held after the rejoin.
  const int32_t guestActor = guest->LocalActor();
  guest->DropRoomConnection();
  // Losing the connection is not leaving, so the host hears "lost" and the seat is held. Waiting
  // for it ensures that the call below is sent while the guest is really away.
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host.heard.Heard("lost:guest"); }));
  // Group 1 is not buffered for late joiners, yet the call must still reach a player whose seat is
  // being held.
  host->SendRpc(5, "WhileAway", {}, 1);
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return guest.heard.Heard("reconnected"); }, 15));
  // The two signs reach different clients, in no fixed order, so both are waited for.
  ASSERT_TRUE(PumpUntil({&host, &guest}, [&] { return host.heard.Heard("back:guest") && !guest.heard.calls.empty(); }));
  EXPECT_TRUE(guest.heard.Heard("reconnecting"));
  EXPECT_EQ(guest->LocalActor(), guestActor) << "the same seat";
  EXPECT_EQ(guest.heard.calls[0].method, "WhileAway");
  // The prefix has no name, so a departure of any player would fail this.
  EXPECT_FALSE(host.heard.Heard("playerLeft"));
  EXPECT_EQ(host->Room()->PlayerCount(), 2);
}

}  // namespace
}  // namespace sky::test
