// Relayed transform batches are most of what the server writes: twenty small frames a second to every player.
// Each goes out here as one WebSocket frame built once for all its recipients and written to the socket in
// one piece, instead of through the socket library's framing (a header buffer, a corked pair of writes and a
// vectored write, per recipient). Server frames are never masked, so the bytes are the same ones the library
// would send. Anything unusual about a socket (not open yet, closing, the library mid-way through a frame of
// its own, a player whose join the framework still holds) sends the plain way instead.
import { ClientState } from '@colyseus/core';

const BINARY_FINAL = 0x82;
const SHORT_LENGTH_MAX = 125;
const MEDIUM_LENGTH = 126;
const OPEN = 1;
// The socket library's sender, between frames of its own (version pinned in package.json).
const SENDER_IDLE = 0;

// A WebSocket binary frame of `length` payload bytes, the payload left to fill from `offset`.
export function allocateFrame(length) {
  const header = length <= SHORT_LENGTH_MAX ? 2 : 4;
  const frame = Buffer.allocUnsafe(header + length);
  frame[0] = BINARY_FINAL;
  if (header === 2) {
    frame[1] = length;
  } else {
    frame[1] = MEDIUM_LENGTH;
    frame.writeUInt16BE(length, 2);
  }
  return { frame, offset: header };
}

function writableDirectly(client) {
  const ws = client.ref;
  return client.state === ClientState.JOINED && ws?.readyState === OPEN && ws._sender?._state === SENDER_IDLE &&
    ws._sender._queue?.length === 0 && ws._socket?.writable === true;
}

// `frame` from allocateFrame, `offset` where its payload (the framework's message bytes) starts.
export function sendFrame(client, frame, offset) {
  if (writableDirectly(client)) {
    client.ref._socket.write(frame);
  } else {
    client.enqueueRaw(frame.subarray(offset));
  }
}
