// One race room: players numbered by arrival (actors), a master client reassigned when it leaves, room
// properties, remote calls to networked views with target groups and a buffer replayed to late joiners,
// networked objects owned by their creator, owner-to-others transform sync, and the clock-sync answer.
// The server never forwards what a client sent as it came: it rebuilds each message from checked fields and
// stamps it with the true sender. A message for several players is encoded once and the same bytes go to each.
import { ClientState, CloseCode, Protocol, Room, ServerError, getMessageBytes } from '@colyseus/core';

import { allocateFrame, sendFrame } from './DirectSend.mjs';
import { SHARED_TICK, startTicking, stopTicking } from './RoomTicker.mjs';
import { LIMITS, cleanText, isInt, isKey, isNumberList, isPlainObject, isScalar, isScalarList } from './validate.mjs';

export const NAMES_KEY = 'skyvane:room-names';
export const RECONNECT_SECONDS = 15;
export const MAX_MESSAGES_PER_SECOND = 200;
export const MAX_STRIKES = 20;
// The largest frame a player may send; the transport's own limit is higher, so this rule ends with a clear
// removal instead of a broken connection.
export const MAX_FRAME_BYTES = 4096;

// Remote-call target groups, as the client numbers them.
export const Target = Object.freeze({
  All: 0,
  Others: 1,
  MasterClient: 2,
  AllBuffered: 3,
  OthersBuffered: 4,
  AllViaServer: 5,
  AllBufferedViaServer: 6,
});

// Close codes after which a dropped player is not waited for: removed by the server (4002), a frame
// too large (1009) or against the rules (1008).
const NO_COMEBACK_CODES = new Set([CloseCode.WITH_ERROR, 1008, 1009]);
// Properties only the server writes; a client that sets one is refused.
const SERVER_KEYS = new Set(['AddedPlayers']);
// Properties that name the one player holding a duty (the race's spawner): only the holder may hand it on,
// and only to a player in the room, so at any moment exactly one player holds it. A holder who leaves
// passes it to the player with the lowest number.
const HELD_KEYS = new Set(['Spawner']);
// Messages kept for a dropped player until it is back (transform updates are not: the next one replaces them).
const BACKLOG_LIMIT = 512;
// One transform record: u32 view id, then position (3), rotation (4) and velocity (3) as f32.
export const TRANSFORM_RECORD_BYTES = 4 + 10 * 4;
const TRANSFORM_HEADER_BYTES = 8;
const MAX_TRANSFORMS_PER_MESSAGE = 16;
// How every client frames a transform batch: raw bytes (ROOM_DATA_BYTES) of type "tf", the type written as a
// two-character string. The relayed batch goes out under the same four bytes.
const TRANSFORM_FRAME_PREFIX = Buffer.from([Protocol.ROOM_DATA_BYTES, 0xa0 | 2, 0x74, 0x66]);
const ACTOR_BYTES = 2;

function isTransformFrame(buffer) {
  return buffer.length > TRANSFORM_FRAME_PREFIX.length && buffer[0] === TRANSFORM_FRAME_PREFIX[0] &&
    buffer[1] === TRANSFORM_FRAME_PREFIX[1] && buffer[2] === TRANSFORM_FRAME_PREFIX[2] &&
    buffer[3] === TRANSFORM_FRAME_PREFIX[3];
}

// A message as the framework frames it for the socket (ROOM_DATA: type, then the msgpack payload).
function roomData(type, message) {
  return getMessageBytes.raw(Protocol.ROOM_DATA, type, message);
}

export function serverNow() {
  return (performance.timeOrigin + performance.now()) / 1000;
}

// Claims `requested`, or the first free of "requested (2)", "requested (3)", ... across every process that
// shares the presence store. The counter of a name is 1 only for its first claimant.
export async function claimRoomName(presence, requested) {
  for (let i = 1; i <= 99; i++) {
    const name = i === 1 ? requested : `${requested} (${i})`;
    if ((await presence.hincrby(NAMES_KEY, name, 1)) === 1) return name;
  }
  throw new ServerError(409, `no free room name for "${requested}"`);
}

function log(line) {
  if (!process.env.SKYVANE_ROOMS_QUIET) console.log(`rooms: ${line}`);
}

export class RaceRoom extends Room {
  maxMessagesPerSecond = MAX_MESSAGES_PER_SECOND;
  // No state to patch; the room's clock is advanced by the process's shared ticker instead of a timer per room.
  patchRate = null;
  _simulationInterval = SHARED_TICK;

  async onCreate(options = {}) {
    const requested = cleanText(options.roomName, LIMITS.roomNameLength, 'Race');
    const maxPlayers = isInt(options.maxPlayers, 1, 8) ? options.maxPlayers : 2;
    this.maxClients = maxPlayers;
    this.autoDispose = true;
    startTicking(this);
    this.roomName_ = await claimRoomName(this.presence, requested);
    await this.setMetadata({ name: this.roomName_ });
    if (options.visible === false) await this.setPrivate(true);

    this.actors = new Map();  // actor number -> { a, s, n, client, dropped, backlog, strikes, warned }
    this.nextActor = 1;
    this.master = 0;
    this.props = Object.create(null);
    this.counted = new Map();  // server-owned counter key -> Set of actor numbers
    this.buffer = [];  // { v, owner, frame } of 'inst' and 'rpc' messages in the order they were sent
    this.views = new Map();  // networked view id -> owner actor

    this.onMessage('props', (client, message) => this.onProps(client, message));
    this.onMessage('count', (client, message) => this.onCount(client, message));
    this.onMessage('rpc', (client, message) => this.onRpc(client, message));
    this.onMessage('inst', (client, message) => this.onInstantiate(client, message));
    this.onMessage('destroy', (client, message) => this.onDestroyView(client, message));
    this.onMessage('time', (client, message) => this.onTime(client, message));
    this.onMessageBytes('tf', (client, bytes) => this.onTransforms(client, bytes));
    this.onMessage('*', (client, type) => this.refuse(client, String(type).slice(0, 32), 'unknown message type'));
    log(`created room "${this.roomName_}" (${this.roomId}) for ${maxPlayers}`);
  }

  // A frame whose header cannot be read makes the framework throw from a socket event, which would take the
  // whole process down; here it costs the sender a strike instead.
  _onMessage(client, buffer) {
    if (buffer && buffer.length > MAX_FRAME_BYTES) {
      return this.remove(client, `a frame of ${buffer.length} bytes`);
    }
    // Transform batches are nearly all the traffic a room carries: they go straight to the relay, skipping
    // the framework's decoding and dispatch, once counted against the sender's rate.
    if (buffer && isTransformFrame(buffer) && this.countTransformFrame(client)) {
      return this.relayTransforms(client, buffer, TRANSFORM_FRAME_PREFIX.length);
    }
    try {
      super._onMessage(client, buffer);
    } catch (error) {
      this.refuse(client, 'frame', `unreadable frame (${error.message})`);
    }
  }

  onJoin(client, options = {}) {
    const a = this.nextActor++;
    const actor = { a, s: client.sessionId, n: cleanText(options?.nick, LIMITS.nickLength, `Player ${a}`), client,
      dropped: false, backlog: [], strikes: 0, warned: new Set(), views: 0 };
    this.actors.set(a, actor);
    client.userData = { a };
    if (!this.master) this.master = a;
    client.send('welcome', this.welcome(a));
    for (const entry of this.buffer) client.enqueueRaw(entry.frame);
    this.sendOthers(a, 'joined', { a, s: actor.s, n: actor.n });
  }

  welcome(a) {
    const players = [];
    for (const actor of this.actors.values()) players.push({ a: actor.a, s: actor.s, n: actor.n, d: actor.dropped });
    return { a, s: this.actors.get(a).s, master: this.master, name: this.roomName_, max: this.maxClients,
      id: this.roomId, props: this.props, players, time: serverNow() };
  }

  async onDrop(client, code) {
    const actor = this.actorOf(client);
    if (!actor) return;
    // A client the server removed, or whose frames broke the transport's limits, gets no seat held for it.
    if (NO_COMEBACK_CODES.has(code)) return;
    actor.dropped = true;
    this.sendOthers(actor.a, 'dropped', { a: actor.a });
    log(`actor ${actor.a} dropped from "${this.roomName_}"; holding the seat ${RECONNECT_SECONDS} s`);
    // A rejection means the seat expired: the framework then runs onLeave.
    await this.allowReconnection(client, RECONNECT_SECONDS);
  }

  onReconnect(client) {
    const actor = this.actorOf(client);
    if (!actor) return;
    actor.client = client;
    actor.dropped = false;
    // The state as it is now, then what was said while the player was away, in order.
    client.send('welcome', { ...this.welcome(actor.a), re: true });
    for (const frame of actor.backlog) client.enqueueRaw(frame);
    actor.backlog = [];
    this.sendOthers(actor.a, 'back', { a: actor.a });
    log(`actor ${actor.a} is back in "${this.roomName_}"`);
  }

  onLeave(client) {
    const actor = this.actorOf(client);
    if (!actor) return;
    this.actors.delete(actor.a);
    // A leaving player's objects go with it, and their buffered calls with them.
    for (const [v, owner] of this.views) {
      if (owner !== actor.a) continue;
      this.dropView(v);
      this.sendOthers(actor.a, 'destroy', { v, s: actor.a });
    }
    if (this.master === actor.a) {
      this.master = 0;
      for (const a of this.actors.keys()) {
        if (!this.master || a < this.master) this.master = a;
      }
    }
    this.sendOthers(actor.a, 'left', { a: actor.a, master: this.master });
    for (const key of HELD_KEYS) {
      if (this.props[key] !== actor.a) continue;
      if (this.master) this.props[key] = this.master;
      else delete this.props[key];
      this.sendAll('props', { set: { [key]: this.master || null }, by: 0 });
    }
  }

  async onDispose() {
    stopTicking(this);
    await this.presence.hdel(NAMES_KEY, this.roomName_);
    log(`closed room "${this.roomName_}"`);
  }

  // ---- messages ----

  onProps(client, message) {
    const actor = this.actorOf(client);
    if (!actor) return;
    if (!isPlainObject(message) || !isPlainObject(message.set)) return this.refuse(client, 'props', 'no property table');
    const entries = Object.entries(message.set);
    if (entries.length === 0 || entries.length > LIMITS.propsPerMessage) return this.refuse(client, 'props', 'table size');
    for (const [key, value] of entries) {
      if (!isKey(key) || (value !== null && !isScalar(value))) return this.refuse(client, 'props', 'bad entry');
      if (SERVER_KEYS.has(key)) return this.refuse(client, 'props', `"${key}" is kept by the server`);
      if (HELD_KEYS.has(key)) {
        if (!isInt(value, 1, 0x7fffffff) || !this.actors.has(value)) return this.refuse(client, 'props', `"${key}" names nobody here`);
        const holder = this.props[key];
        if (this.actors.has(holder) && holder !== actor.a) {
          client.send('propsRefused', { set: message.set, k: key });
          return;
        }
      }
    }
    if (message.expect !== undefined) {
      if (!isPlainObject(message.expect)) return this.refuse(client, 'props', 'bad expectation');
      for (const [key, value] of Object.entries(message.expect)) {
        const current = key in this.props ? this.props[key] : null;
        if (current !== value) {
          client.send('propsRefused', { set: message.set, k: key });
          return;
        }
      }
    }
    const set = Object.create(null);
    for (const [key, value] of entries) {
      if (value === null) delete this.props[key];
      else this.props[key] = value;
      set[key] = value;
    }
    if (Object.keys(this.props).length > LIMITS.propsPerRoom) {
      for (const [key] of entries) delete this.props[key];
      return this.refuse(client, 'props', 'too many properties');
    }
    this.sendAll('props', { set, by: actor.a });
  }

  // Counts the sender once under a server-owned key; the property reads as the count in decimal.
  onCount(client, message) {
    const actor = this.actorOf(client);
    if (!actor) return;
    if (!isPlainObject(message) || !isKey(message.k) || !SERVER_KEYS.has(message.k)) {
      return this.refuse(client, 'count', 'not a counted property');
    }
    let who = this.counted.get(message.k);
    if (!who) this.counted.set(message.k, (who = new Set()));
    who.add(actor.a);
    this.props[message.k] = String(who.size);
    this.sendAll('props', { set: { [message.k]: this.props[message.k] }, by: actor.a });
  }

  onRpc(client, message) {
    const actor = this.actorOf(client);
    if (!actor) return;
    if (!isPlainObject(message)) return this.refuse(client, 'rpc', 'not a table');
    const { v, m, t } = message;
    const args = message.a === undefined ? [] : message.a;
    if (!isInt(v, 1, 0x7fffffff)) return this.refuse(client, 'rpc', 'bad view id');
    if (!isKey(m)) return this.refuse(client, 'rpc', 'bad method name');
    if (!isInt(t, 0, 6)) return this.refuse(client, 'rpc', 'bad target');
    if (!isScalarList(args, LIMITS.args)) return this.refuse(client, 'rpc', 'bad arguments');
    const buffered = t === Target.AllBuffered || t === Target.OthersBuffered || t === Target.AllBufferedViaServer;
    if (buffered && this.buffer.length >= LIMITS.buffered) return this.refuse(client, 'rpc', 'buffer full');
    const frame = roomData('rpc', { v, m, a: args, t, s: actor.a, ts: serverNow() });
    if (buffered) this.buffer.push({ v, owner: actor.a, frame });
    switch (t) {
      case Target.AllViaServer:
      case Target.AllBufferedViaServer:
        this.sendFrameToOthers(0, frame);
        break;
      case Target.MasterClient: {
        // The master runs its own call at once; anyone else's goes to the master.
        const master = this.master !== actor.a && this.actors.get(this.master);
        if (master) this.sendFrame(master, frame);
        break;
      }
      default:
        this.sendFrameToOthers(actor.a, frame);
    }
  }

  onInstantiate(client, message) {
    const actor = this.actorOf(client);
    if (!actor) return;
    if (!isPlainObject(message)) return this.refuse(client, 'inst', 'not a table');
    const { p, v, pos, rot } = message;
    const count = message.c === undefined ? 1 : message.c;
    const group = message.g === undefined ? 0 : message.g;
    const data = message.d === undefined ? [] : message.d;
    if (!isKey(p)) return this.refuse(client, 'inst', 'bad template name');
    if (!isInt(count, 1, 16)) return this.refuse(client, 'inst', 'bad view count');
    // Each player numbers its views in its own block (actor × 1000 + 1..999), so ids never clash.
    const first = actor.a * 1000 + 1;
    if (!isInt(v, first, first + LIMITS.viewsPerActor - count)) return this.refuse(client, 'inst', 'view id not yours');
    for (let i = 0; i < count; i++) {
      if (this.views.has(v + i)) return this.refuse(client, 'inst', 'view id in use');
    }
    if (!isNumberList(pos, 3) || !isNumberList(rot, 4)) return this.refuse(client, 'inst', 'bad placement');
    if (!isInt(group, 0, 255)) return this.refuse(client, 'inst', 'bad group');
    if (!isScalarList(data, LIMITS.dataItems)) return this.refuse(client, 'inst', 'bad data');
    if (this.buffer.length >= LIMITS.buffered) return this.refuse(client, 'inst', 'buffer full');
    const frame = roomData('inst', { p, v, c: count, pos, rot, g: group, d: data, o: actor.a, ts: serverNow() });
    for (let i = 0; i < count; i++) this.views.set(v + i, actor.a);
    this.buffer.push({ v, owner: actor.a, frame });
    this.sendFrameToOthers(actor.a, frame);
  }

  onDestroyView(client, message) {
    const actor = this.actorOf(client);
    if (!actor) return;
    if (!isPlainObject(message) || !isInt(message.v, 1, 0x7fffffff)) return this.refuse(client, 'destroy', 'bad view id');
    const owner = this.views.get(message.v);
    if (owner !== actor.a) return this.refuse(client, 'destroy', 'not the owner');
    this.dropView(message.v);
    this.sendOthers(actor.a, 'destroy', { v: message.v, s: actor.a });
  }

  // Clock sync: the client's send time comes back beside the server's clock, so the client can work out the
  // offset and the round trip of each sample.
  onTime(client, message) {
    if (!isPlainObject(message) || typeof message.c !== 'number' || !Number.isFinite(message.c)) {
      return this.refuse(client, 'time', 'bad sample');
    }
    client.send('time', { c: message.c, s: serverNow() });
  }

  onTransforms(client, bytes) {
    this.relayTransforms(client, bytes, 0);
  }

  // Counts a transform frame that skips the framework's dispatch against the sender's rate, with the
  // framework's own fields, so a flood counts the same whichever way its frames come. A frame that opens a new
  // second, or is one too many, takes the framework's path instead: it starts the count, or drops the flooder.
  countTransformFrame(client) {
    if (client.state !== ClientState.JOINED) return false;
    const now = this.clock.currentTime;
    if (now >= (client._messageCountResetsAt ?? 0)) return false;
    const count = (client._numMessagesLastSecond ?? 0) + 1;
    if (count > this.maxMessagesPerSecond) return false;
    client._numMessagesLastSecond = count;
    client._lastMessageTime = now;
    return true;
  }

  // Binary transform batch from `start` in `frame`: f64 client time, then records of u32 view id and ten f32.
  // Relayed to the others with the sender's actor number (u16) in front, in one frame built once for all.
  relayTransforms(client, frame, start) {
    const actor = this.actorOf(client);
    if (!actor) return;
    const length = frame.length - start;
    const body = length - TRANSFORM_HEADER_BYTES;
    if (body <= 0 || body % TRANSFORM_RECORD_BYTES !== 0 || body / TRANSFORM_RECORD_BYTES > MAX_TRANSFORMS_PER_MESSAGE) {
      return this.refuse(client, 'tf', 'bad length');
    }
    for (let at = start + TRANSFORM_HEADER_BYTES; at < frame.length; at += TRANSFORM_RECORD_BYTES) {
      if (this.views.get(frame.readUInt32LE(at)) !== actor.a) return this.refuse(client, 'tf', 'view not yours');
    }
    const prefix = TRANSFORM_FRAME_PREFIX.length;
    const { frame: relayed, offset } = allocateFrame(prefix + ACTOR_BYTES + length);
    TRANSFORM_FRAME_PREFIX.copy(relayed, offset);
    relayed.writeUInt16LE(actor.a, offset + prefix);
    frame.copy(relayed, offset + prefix + ACTOR_BYTES, start);
    for (const other of this.actors.values()) {
      if (other !== actor && !other.dropped) sendFrame(other.client, relayed, offset);
    }
  }

  // ---- helpers ----

  actorOf(client) {
    const a = client.userData?.a;
    return a === undefined ? undefined : this.actors.get(a);
  }

  dropView(v) {
    this.views.delete(v);
    this.buffer = this.buffer.filter((entry) => entry.v !== v);
  }

  // A framed message to one player, or to its backlog while it is away.
  sendFrame(actor, frame) {
    if (!actor.dropped) {
      actor.client.enqueueRaw(frame);
    } else if (actor.backlog.length < BACKLOG_LIMIT) {
      actor.backlog.push(frame);
    }
  }

  // `except` 0 sends to all: actors are numbered from 1.
  sendFrameToOthers(except, frame) {
    for (const actor of this.actors.values()) {
      if (actor.a !== except) this.sendFrame(actor, frame);
    }
  }

  sendOthers(except, type, message) {
    if (this.actors.size > (this.actors.has(except) ? 1 : 0)) this.sendFrameToOthers(except, roomData(type, message));
  }

  sendAll(type, message) {
    this.sendOthers(0, type, message);
  }

  // Drops a message that breaks the rules; one log line per sender and reason, and a sender that keeps at it
  // is shown the door.
  refuse(client, type, reason) {
    const actor = this.actorOf(client);
    const who = actor ? `actor ${actor.a}` : `session ${client.sessionId}`;
    if (actor && !actor.warned.has(reason)) {
      actor.warned.add(reason);
      log(`refused "${type}" from ${who} in "${this.roomName_}": ${reason}`);
    }
    if (actor && ++actor.strikes >= MAX_STRIKES) this.remove(client, 'too many refused messages');
  }

  remove(client, reason) {
    const actor = this.actorOf(client);
    log(`removing ${actor ? `actor ${actor.a}` : `session ${client.sessionId}`} from "${this.roomName_}": ${reason}`);
    client.error(4002, reason);
    client.leave(CloseCode.WITH_ERROR);
  }
}
