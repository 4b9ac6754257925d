// The room server as players meet it: unique room names, the lobby on a second process sharing Redis, a
// seat matched on one process and held on the other, and the relay rules that keep a client honest.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { Client } from '@colyseus/sdk';

import { MAX_MESSAGES_PER_SECOND } from '../lib/RaceRoom.mjs';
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

// A transform batch as the game sends it: f64 send time, then records of u32 view id and ten f32.
function transformBatch(view, z, records = 1) {
  const bytes = Buffer.alloc(8 + 44 * records);
  bytes.writeDoubleLE(1.25, 0);
  for (let i = 0; i < records; i++) {
    bytes.writeUInt32LE(view, 8 + 44 * i);
    bytes.writeFloatLE(z + i, 8 + 44 * i + 4 + 2 * 4);
  }
  return bytes;
}

test('transform batches reach the other player stamped with their sender, forged ones do not, and a flood costs the seat', async () => {
  const host = await create(first, 'Moving');
  const guest = await new Client(first.endpoint).joinById(host.room.roomId, { nick: 'guest' });
  await nextMessage(guest, 'welcome');
  const placed = [nextMessage(guest, 'inst'), nextMessage(host.room, 'inst')];
  host.room.send('inst', { p: 'Racer', v: 1001, pos: [0, 0, 0], rot: [0, 0, 0, 1] });
  guest.send('inst', { p: 'Racer', v: 2001, pos: [0, 0, 0], rot: [0, 0, 0, 1] });
  await Promise.all(placed);

  // One record, and enough that the relayed frame needs the longer WebSocket length field.
  for (const records of [1, 3]) {
    const toGuest = nextMessage(guest, 'tf');
    host.room.sendBytes('tf', transformBatch(1001, 7, records));
    const heard = Buffer.from(await toGuest);
    assert.equal(heard.readUInt16LE(0), 1);
    assert.deepEqual(heard.subarray(2), transformBatch(1001, 7, records));
  }

  // The guest moves the host's racer, then its own: only its own reaches the host.
  const toHost = nextMessage(host.room, 'tf');
  guest.sendBytes('tf', transformBatch(1001, 99));
  guest.sendBytes('tf', transformBatch(2001, 5));
  const honest = Buffer.from(await toHost);
  assert.equal(honest.readUInt16LE(0), 2);
  assert.equal(honest.readUInt32LE(2 + 8), 2001);

  let flooded = 0;
  host.room.onMessage('tf', () => { flooded++; });
  const removed = new Promise((resolve, reject) => {
    setTimeout(() => reject(new Error('the flooder was not removed within 5 s')), 5000).unref();
    guest.onLeave(resolve);
  });
  const left = nextMessage(host.room, 'left');
  for (let i = 0; i < 400; i++) guest.sendBytes('tf', transformBatch(2001, i));
  assert.equal(await removed, 4002);
  assert.deepEqual(await left, { a: 2, master: 1 });
  assert.ok(flooded > 0 && flooded <= MAX_MESSAGES_PER_SECOND + 1, `${flooded} of the flood were relayed`);
  await host.room.leave();
});
