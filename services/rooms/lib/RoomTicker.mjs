// One timer that advances the clocks of every race room in the process. The framework would give each room a
// timer of its own; each fires at its own moment, so a thousand rooms wake the event loop twenty thousand
// times a second to do nothing else (about a tenth of a core with nobody moving). The rooms' clocks feed the
// per-client message rate limit, so they keep ticking at the rate the framework would tick them.
export const TICK_MS = 1000 / 20;

// Stands where the framework keeps a room's own simulation timer, so it makes none; clearing it at dispose
// does nothing, as clearing any value that is not a timer does.
export const SHARED_TICK = Object.freeze({ sharedTicker: true });

const rooms = new Set();
let timer;

function tickAll() {
  for (const room of rooms) room.clock.tick();
}

export function startTicking(room) {
  rooms.add(room);
  if (!timer) {
    timer = setInterval(tickAll, TICK_MS);
    // The ticker never keeps the process alive by itself.
    timer.unref();
  }
}

export function stopTicking(room) {
  rooms.delete(room);
  if (rooms.size === 0 && timer) {
    clearInterval(timer);
    timer = undefined;
  }
}
