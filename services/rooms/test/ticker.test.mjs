// The shared ticker is what moves every race room's clock, and the per-client rate limit reads that clock: a
// room it stopped ticking would count one endless second and, in time, remove an honest player.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { TICK_MS, startTicking, stopTicking } from '../lib/RoomTicker.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function fakeRoom() {
  return { ticks: 0, clock: { tick() { this.owner.ticks++; } } };
}

test('every room ticks at the shared rate until it stops, and the last one stops the timer', async () => {
  const [a, b] = [fakeRoom(), fakeRoom()];
  a.clock.owner = a;
  b.clock.owner = b;
  startTicking(a);
  startTicking(b);
  await sleep(TICK_MS * 4.5);
  stopTicking(a);
  const aTicks = a.ticks;
  // A stalled event loop fires a late interval once, not once per missed period: at least one, at most four.
  assert.ok(aTicks >= 1 && aTicks <= 4, `${aTicks} ticks in four and a half periods`);
  await sleep(TICK_MS * 3);
  assert.equal(a.ticks, aTicks, 'a stopped room is not ticked');
  assert.ok(b.ticks > aTicks, 'the others go on');
  stopTicking(b);
  const bTicks = b.ticks;
  await sleep(TICK_MS * 2);
  assert.equal(b.ticks, bTicks);
});
