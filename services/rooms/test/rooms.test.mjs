// The room server as players meet it: unique room names, the lobby on a second process sharing Redis, a
// seat matched on one process and held on the other, and the relay rules that keep a client honest.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Client } from '@colyseus/sdk';

import { nextMessage, startRedis, startRooms, stopAll } from './harness.mjs';

let first;
let second;

before(async () => {
  const redis = await startRedis();
  [first, second] = await Promise.all([startRooms({ redis }), startRooms({ redis })]);
});

after(stopAll);

async function create(server, roomName, nick = 'host') {
  const room = await new Client(server.endpoint).create('race', { roomName, maxPlayers: 2, nick });
  const welcome = await nextMessage(room, 'welcome');
  return { room, welcome };
}

test('a taken room name gets " (2)", " (3)" on whichever process creates it', async () => {
  const a = await create(first, "Ada's Room");
  const b = await create(second, "Ada's Room");
  const c = await create(first, "Ada's Room");
  assert.deepEqual([a.welcome.name, b.welcome.name, c.welcome.name], ["Ada's Room", "Ada's Room (2)", "Ada's Room (3)"]);
  await Promise.all([a.room.leave(), b.room.leave(), c.room.leave()]);
  // Closed with their last player, so the name is free again.
  await new Promise((resolve) => setTimeout(resolve, 300));
  const again = await create(second, "Ada's Room");
  assert.equal(again.welcome.name, "Ada's Room");
  await again.room.leave();
});

test('the lobby of one process lists a room of the other, and the second player is sent there', async () => {
  const lobby = await new Client(second.endpoint).joinOrCreate('lobby');
  const initial = await nextMessage(lobby, 'rooms');
  assert.ok(Array.isArray(initial));

  const listed = nextMessage(lobby, '+');
  const host = await create(first, 'Scaled', 'host');
  const row = await listed;
  assert.equal(row[1], 'Scaled');
  assert.equal(row[3], 2);

  const guestRoom = await new Client(second.endpoint).joinById(row[0], { nick: 'guest' });
  const guestWelcome = await nextMessage(guestRoom, 'welcome');
  assert.equal(guestWelcome.a, 2);
  assert.equal(guestWelcome.master, 1);
  assert.deepEqual(guestWelcome.players.map((p) => p.n), ['host', 'guest']);

  // A third player is refused: the room holds two.
  await assert.rejects(new Client(second.endpoint).joinById(row[0], { nick: 'third' }));

  // Calls reach the other process's player stamped with their true sender, whatever the sender claims.
  const call = nextMessage(host.room, 'rpc');
  guestRoom.send('rpc', { v: 1, m: 'Hello', a: [1.5, 'x', true], t: 1, s: 99 });
  const relayed = await call;
  assert.equal(relayed.s, 2);
  assert.deepEqual(relayed.a, [1.5, 'x', true]);

  const gone = nextMessage(lobby, '-');
  const left = nextMessage(guestRoom, 'left');
  await host.room.leave();
  assert.deepEqual(await left, { a: 1, master: 2 });
  await guestRoom.leave();
  assert.equal(await gone, row[0]);
  await lobby.leave();
});

test('the server owns the "AddedPlayers" count and refuses a client that writes it', async () => {
  const host = await create(first, 'Counted');
  const guest = await new Client(first.endpoint).joinById(host.room.roomId, { nick: 'guest' });
  await nextMessage(guest, 'welcome');
  const counts = [];
  host.room.onMessage('props', (m) => { if ('AddedPlayers' in m.set) counts.push(m.set.AddedPlayers); });
  guest.send('props', { set: { AddedPlayers: '7' } });
  guest.send('count', { k: 'AddedPlayers' });
  guest.send('count', { k: 'AddedPlayers' });
  while (counts.length < 2) await new Promise((resolve) => setTimeout(resolve, 10));
  host.room.send('count', { k: 'AddedPlayers' });
  host.room.send('props', { set: { StartTime: 12.5 } });
  const last = await nextMessage(host.room, 'props', (m) => 'StartTime' in m.set);
  assert.deepEqual(last, { set: { StartTime: 12.5 }, by: 1 });
  // Counted once per player, whoever sends it twice; the written "7" never landed.
  assert.deepEqual(counts, ['1', '1', '2']);
  await Promise.all([host.room.leave(), guest.leave()]);
});

test('only the holder hands the "Spawner" duty on, and a leaving holder leaves it to who stays', async () => {
  const host = await create(first, 'Duty');
  const guest = await new Client(first.endpoint).joinById(host.room.roomId, { nick: 'guest' });
  await nextMessage(guest, 'welcome');
  const heard = [];
  guest.onMessage('props', (m) => { if ('Spawner' in m.set) heard.push(m.set.Spawner); });

  host.room.send('props', { set: { Spawner: 1 } });
  await nextMessage(host.room, 'props', (m) => m.set.Spawner === 1);
  // Not the holder: refused, and nothing changes.
  const refused = nextMessage(guest, 'propsRefused');
  guest.send('props', { set: { Spawner: 2 } });
  assert.equal((await refused).k, 'Spawner');
  // A player who is not in the room cannot be named.
  host.room.send('props', { set: { Spawner: 9 } });
  // The holder hands it on; the new holder can hand it back.
  host.room.send('props', { set: { Spawner: 2 }, expect: { Spawner: 1 } });
  await nextMessage(guest, 'props', (m) => m.set.Spawner === 2);
  guest.send('props', { set: { Spawner: 1 } });
  await nextMessage(guest, 'props', (m) => m.set.Spawner === 1);
  // The holder leaves: the duty goes to the one who stays.
  const inherited = nextMessage(guest, 'props', (m) => m.set.Spawner === 2);
  await host.room.leave();
  await inherited;
  assert.deepEqual(heard, [1, 2, 1, 2]);
  await guest.leave();
});
