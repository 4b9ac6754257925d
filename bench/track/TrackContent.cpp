/*
 * Builds the benchmark's input as JSON text and saves it as prefab files and two scene files.
 * WriteTrackContent drives it: small helpers return JSON fragments as strings, and Write puts each
 * finished text on disk. Nothing is parsed or read back here, so the files are tied together only
 * by matching prefab names, object ids and the environment's name. Because the texts hold those
 * names as plain literals, renaming a prefab or an id means changing each text that refers to it.
 */
#include "bench/track/TrackContent.h"

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace skyvane::bench {

namespace {

// Replaces a file that already exists, so writing into the same root again leaves the new text and
// no remains of a longer old one.
void Write(const std::filesystem::path& file, const std::string& text) {
  // An ofstream does not create folders, so the parent must exist first; the call does nothing
  // when it already does.
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps line ends the same on every platform. The stream is a temporary, so the file
  // is flushed and closed by the end of this statement.
  std::ofstream(file, std::ios::binary) << text;
}

// Settings every obstacle has, and the two volumes the player meets: the body ("Obstacles") and the avoid
// volume beside it ("Avoid").
std::string Obstacle(const std::string& name, const std::string& type, const std::string& fields,
                     const std::string& children = "", bool destroyOnCollision = false) {
  // Only this template needs doubled braces. `fields` and `children` come in as arguments, which
  // fmt copies without parsing, so callers write them with single braces. The ", " is added only
  // in front of a non-empty argument, so an obstacle with neither still gives valid JSON. The
  // avoid volume is centred one unit towards -z and is 3 wide, against 0.8 for the body.
  return fmt::format(R"({{"name": "{0}", "tag": "Obstacles", "components": [
      {{"type": "BoxCollider", "isTrigger": true, "size": [0.8, 0.8, 0.8]}},
      {{"type": "{1}", "damageValue": 10, "RandomizeOnStart": true, "destroyOnCollision": {2},
        "playerCollisionEffects": [{{"prefab": "HitSpark"}}, {{"prefab": "HitFlash"}}],
        "obstacleDestroyObjectTemplate": {{"prefab": "Debris"}}{3}}}],
      "children": [{{"name": "AvoidVolume", "tag": "Avoid", "position": [0, 0, -1],
                     "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 0.2]}}]}}{4}]}})",
                     name, type, destroyOnCollision ? "true" : "false", fields.empty() ? "" : ", " + fields,
                     children.empty() ? "" : ", " + children);
}

// A patch's origin is its near edge, and its floor, walls and roof are centred half a length
// further on, so patches join without gaps. With length 40, patch 2 has its origin at z 80,
// centres these parts at local z 20 and covers 80 to 120. The walls' inner faces stand at x -4 and
// 4, flush with the 8-wide floor.
std::string Patch(int i, float length) {
  // Exactly one patch, the one at the origin, carries the first tag; the volume is otherwise the
  // same in all of them.
  const std::string volumeTag = i == 0 ? "FirstPatch" : "PatchTrigger";
  // The arguments are numbered because the index, the length and its half are each used several
  // times. The ids p<i> and t<i> made here are the ones the PatchHolder lists refer to.
  return fmt::format(R"({{"id": "p{0}", "name": "Patch{0}", "position": [0, 0, {1}], "children": [
      {{"name": "Mesh", "position": [0, -0.5, {2}], "scale": [8, 1, {3}],
        "components": [{{"type": "MeshFilter", "mesh": "Cube"}}, {{"type": "MeshRenderer"}},
                       {{"type": "BoxCollider"}}]}},
      {{"name": "WallL", "position": [-4.5, 2, {2}], "components": [{{"type": "BoxCollider", "size": [1, 5, {3}]}}]}},
      {{"name": "WallR", "position": [4.5, 2, {2}], "components": [{{"type": "BoxCollider", "size": [1, 5, {3}]}}]}},
      {{"name": "Roof", "position": [0, 4.5, {2}], "components": [{{"type": "BoxCollider", "size": [8, 1, {3}]}}]}},
      {{"id": "t{0}", "name": "Volume", "tag": "{4}", "position": [0, 2, {2}],
        "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [8, 5, 0.5]}}]}},
      {{"name": "Barrier", "tag": "BulletBarrier", "position": [0, 2, 0],
        "components": [{{"type": "BoxCollider", "isTrigger": true, "size": [8, 5, 0.5]}}]}}]}})",
                     i, i * length, length / 2, length, volumeTag);
}

}  // namespace

// `liveObstacles` does not reach any file. The pool counts below are fixed numbers chosen for
// about forty live obstacles, so a change to that setting means looking at them again.
void WriteTrackContent(const std::filesystem::path& root, const TrackSettings& s) {
  // The name becomes the file's stem, and the same name is what other texts use in their "prefab"
  // references.
  const auto prefab = [&](const std::string& name, const std::string& json) {
    Write(root / "prefabs" / (name + ".json"), json);
  };

  // Effects and debris go back to the pool on their own.
  for (const char* effect : {"HitSpark", "HitFlash", "Debris", "Impact"}) {
    prefab(effect, fmt::format(R"({{"name": "{}", "components": [
        {{"type": "DestroyAfterDelay", "destroyDuration": 1.5, "SendBackToPool": true}}]}})",
                               effect));
  }

  // The obstacles, one of each kind, set up as the obstacle tests set them up.
  prefab("Pulser", Obstacle("Pulser", "Pulsers",
                            R"("pulserObject": {"ref": "part"}, "topPosition": {"ref": "top"},
                               "bottomPosition": {"ref": "bottom"}, "cycleSpeed": 0.5, "isMiddle": true)",
                            R"({"id": "part", "name": "Part", "components": [{"type": "BoxCollider", "isTrigger": true}]},
                               {"id": "top", "name": "Top", "position": [0, 3, 0]},
                               {"id": "bottom", "name": "Bottom", "position": [0, -1, 0]})"));
  // Written out in full because the tagged obstacle is the Saw child, not the root, and it has no
  // avoid volume. P0 and P1 are siblings of the saw, so moving it does not carry its own end
  // points along. There are no placeholders, but fmt::format is still needed to turn the doubled
  // braces into single ones.
  prefab("Blade", fmt::format(R"({{"name": "Blade", "children": [
      {{"id": "p0", "name": "P0", "position": [-1, 1, 0]}}, {{"id": "p1", "name": "P1", "position": [1, 1, 0]}},
      {{"name": "Saw", "tag": "Obstacles", "components": [
        {{"type": "BoxCollider", "isTrigger": true, "size": [0.6, 0.6, 0.2]}},
        {{"type": "SingleBlade", "damageValue": 10, "RandomizeOnStart": false,
          "playerCollisionEffects": [{{"prefab": "HitSpark"}}], "obstacleDestroyObjectTemplate": {{"prefab": "Debris"}},
          "movePoints": [{{"ref": "p0"}}, {{"ref": "p1"}}], "moveTime": 0.5}}]}}]}})"));
  // Each ref here names an id among this prefab's own children. The muzzle is turned 180 degrees
  // about y, so its forward direction is -z, the side the avoid volume is on.
  prefab("Slicker", Obstacle("Slicker", "Slicker",
                             R"("mainObject": {"ref": "body"}, "movePositions": [{"ref": "a"}, {"ref": "b"}, {"ref": "c"}],
                                "moveTime": 0.25, "bulletTemplate": {"prefab": "SlickerBullet"},
                                "bulletChargeObject": {"ref": "charge"}, "bulletSpawnLocation": {"ref": "muzzle"})",
                             R"({"id": "body", "name": "Body"}, {"id": "a", "name": "A", "position": [-1, 0, 0]},
                                {"id": "b", "name": "B", "position": [1, 0, 0]}, {"id": "c", "name": "C", "position": [0, 1, 0]},
                                {"id": "charge", "name": "Charge", "active": false},
                                {"id": "muzzle", "name": "Muzzle", "position": [0, 0, -1], "rotation": [0, 180, 0]})"));
  // The ids "a" and "b" also occur in Slicker, so ids have to be unique within one prefab but not
  // across them.
  prefab("SpaceCraft", Obstacle("SpaceCraft", "SpaceCraft",
                                R"("Drone": {"ref": "drone"}, "movePositions": [{"ref": "a"}, {"ref": "b"}], "moveTime": 0.25)",
                                R"({"id": "drone", "name": "Drone"}, {"id": "a", "name": "A", "position": [-1, 0, 0]},
                                   {"id": "b", "name": "B", "position": [1, 0, 0]})"));
  for (const char* plain : {"HoverWall", "TurbineFan", "LoftyBot1", "LoftyBot2", "JumpBot", "Destructor", "XLiquidBarrel"})
    prefab(plain, Obstacle(plain, plain, ""));
  // The one obstacle built by Obstacle() whose component type differs from its prefab name apart
  // from Pulser: pools and spawner lists say Turret, the component is Jackhammer. The muzzle sits
  // under the rotator and turns with it, while the end point is outside it and stays put, six
  // units towards -z.
  prefab("Turret", Obstacle("Turret", "Jackhammer",
                            R"("bulletTemplate": {"prefab": "CannonBall"}, "bulletSpawnTransform": {"ref": "muzzle"},
                               "bulletEndPoint": {"ref": "end"}, "mainRotator": {"ref": "rot"},
                               "rotationDuration": 0.25, "bulletDuration": 0.5)",
                            R"({"id": "rot", "name": "Rotator", "children": [{"id": "muzzle", "name": "Muzzle", "position": [0, 0.5, 0]}]},
                               {"id": "end", "name": "End", "position": [0, 0, -6]})"));
  // Does not use Obstacle() because the root needs an id and a second component: `shakeSource`
  // refers back to the root and picks its CameraImpulseSource by type. It also has a larger
  // collider and no avoid volume.
  prefab("EMP", fmt::format(R"({{"name": "EMP", "id": "emp", "tag": "Obstacles", "components": [
      {{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}}, {{"type": "CameraImpulseSource"}},
      {{"type": "EMP", "damageValue": 10, "RandomizeOnStart": true, "destroyOnCollision": true,
        "playerCollisionEffects": [{{"prefab": "HitSpark"}}], "obstacleDestroyObjectTemplate": {{"prefab": "Debris"}},
        "empDuration": 2.5, "empRate": 1, "empDamage": 7, "mainEffect": {{"ref": "idle"}},
        "shakeSource": {{"ref": "emp", "component": "CameraImpulseSource"}}}}],
      "children": [{{"id": "idle", "name": "Idle"}}]}})"));
  // This text does not pass through fmt, so its braces are single; adding a placeholder would mean
  // doubling all the others.
  prefab("SlickerBullet", R"({"name": "SlickerBullet", "tag": "Obstacles", "components": [
      {"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "isTrigger": true, "radius": 0.1},
      {"type": "Bullet", "damageValue": 5, "destroyOnCollision": true, "obstacleDestroyObjectTemplate": {"prefab": "Debris"},
       "bulletSpeed": 0.5, "bulletImpactTemplate": {"prefab": "Impact"}}]})");
  prefab("CannonBall", R"({"name": "CannonBall", "tag": "Obstacles", "components": [
      {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
      {"type": "SphereCollider", "isTrigger": true, "radius": 0.2},
      {"type": "CannonBullet", "damageValue": 5, "obstacleDestroyObjectTemplate": {"prefab": "Debris"}}]})");

  // A row of five coins, and a pickup.
  std::string coins;
  // The coins lie along z at 0, 1.5, 3, 4.5 and 6. The separator goes before each coin but the
  // first, so the array has no trailing comma.
  for (int i = 0; i < 5; ++i)
    coins += fmt::format(R"({}{{"name": "Coin", "tag": "Collectible", "position": [0, 0, {}], "components": [
        {{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}}, {{"type": "Coin"}}]}})",
                         i ? ", " : "", 1.5 * i);
  prefab("Coins5", fmt::format(R"({{"name": "Coins5", "position": [0, 1, 0], "children": [{}]}})", coins));
  prefab("ShieldPickup", R"({"name": "ShieldPickup", "tag": "Powerup", "position": [0, 1, 0], "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 0.4}]})");

  // One environment of eight patches; each starts with a barrier that stops projectiles.
  std::string patches, list, triggers;
  // All three strings grow in the same loop, so entry i of the patch list and entry i of the
  // trigger list belong to the same patch.
  for (int i = 0; i < 8; ++i) {
    // The comma after the last patch is wanted too, since the Holder object follows it in the same
    // array.
    patches += Patch(i, s.patchLength) + ",";
    list += fmt::format(R"({}{{"ref": "p{}"}})", i ? ", " : "", i);
    triggers += fmt::format(R"({}{{"ref": "t{}"}})", i ? ", " : "", i);
  }
  // The file's stem must match the entry in "Environments" in the gameplay scene below.
  Write(root / "scenes" / "Bench Environment.json",
        fmt::format(R"({{"objects": [{}
            {{"name": "Holder", "components": [{{"type": "PatchHolder", "ActivePatches": [{}], "Triggers": [{}],
              "isFirstEnvironment": true}}]}}]}})",
                    patches, list, triggers));

  // The pool: eight of each obstacle (with about forty live, six would still grow a few times an hour), bullets and effects for what they fire and leave, coins and pickups.
  std::string obstacles, obstacleRefs;
  // The pool entries and the spawner's list both come from kObstacleNames, so each obstacle the
  // spawner is given also has a pool entry. Thirteen names at eight each make 104 pooled
  // obstacles. A name added there needs a prefab written above.
  for (const char* name : kObstacleNames) {
    obstacles += fmt::format(R"({}{{"_object": {{"prefab": "{}"}}, "initialCount": 8}})", obstacles.empty() ? "" : ", ", name);
    obstacleRefs += fmt::format(R"({}{{"prefab": "{}"}})", obstacleRefs.empty() ? "" : ", ", name);
  }
  std::string effects;
  // The bullets get 24 each, three for every one of the eight pooled obstacles of the kind that
  // fires them.
  for (auto [name, count] : std::vector<std::pair<const char*, int>>{
           {"HitSpark", 8}, {"HitFlash", 8}, {"Debris", 8}, {"Impact", 8}, {"SlickerBullet", 24}, {"CannonBall", 24}})
    effects += fmt::format(R"({}{{"_object": {{"prefab": "{}"}}, "initialCount": {}}})", effects.empty() ? "" : ", ",
                           name, count);

  // The placeholders are filled by position, so the arguments must keep the order of the text; two
  // swapped numbers would still give valid JSON. `topSpeed` is passed twice, which starts the
  // player at its velocity cap. Its health of 1000000 outlasts any run of 10-point hits shorter
  // than 100,000. Refs to "player" and "spawner" come before the objects with those ids, and the
  // player is written inactive.
  Write(root / "scenes" / "Gameplay.json", fmt::format(R"({{"objects": [
      {{"name": "Track", "components": [{{"type": "PatchManager", "Player": {{"ref": "player"}},
        "ObstacleSpawner": {{"ref": "spawner"}}, "Environments": ["Bench Environment"]}}]}},
      {{"name": "Pooler", "components": [{{"type": "ObjectPooler", "poolData": [
        {{"pooltype": "Obstacles", "poolObject": [{}]}},
        {{"pooltype": "Effects", "poolObject": [{}]}},
        {{"pooltype": "Collectibles", "poolObject": [{{"_object": {{"prefab": "Coins5"}}, "initialCount": 24}},
                                                    {{"_object": {{"prefab": "ShieldPickup"}}, "initialCount": 12}}]}}]}}]}},
      {{"name": "Controls", "components": [{{"type": "ControlsManager"}}]}},
      {{"id": "player", "name": "Player", "tag": "Player", "active": false, "position": [{}, 1.2, -5], "components": [
        {{"type": "Rigidbody", "useGravity": false, "constraints": 112}},
        {{"type": "CapsuleCollider", "radius": 0.3, "height": 1.2}},
        {{"type": "HealthScript", "totalHealth": 1000000}},
        {{"type": "PlayerMovement", "Velocity": {}, "MaxVelocityCap": {}, "StrafeSpeed": 5}},
        {{"type": "PatchDetector"}}],
       "children": [{{"name": "Model", "components": [{{"type": "Animator"}}]}}]}},
      {{"id": "spawner", "name": "Spawner", "components": [{{"type": "ObjectsSpawner",
        "totalObstacles": [{}], "totalCoins": [{{"prefab": "Coins5"}}], "totalPowerups": [{{"prefab": "ShieldPickup"}}],
        "player": {{"ref": "player"}}, "playerMovement": {{"ref": "player", "component": "PlayerMovement"}},
        "zOffset": {}, "powerupPorbability": {}, "returnBehindDistance": {}}}]}}]}})",
                                                       obstacles, effects, s.playerX, s.topSpeed, s.topSpeed,
                                                       obstacleRefs, s.zOffset, s.powerupPercent,
                                                       s.returnBehindDistance));
}

}  // namespace skyvane::bench
