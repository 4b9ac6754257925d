// A bare WebSocket echo on the same socket library the room server's transport uses, as the yardstick the
// relay benchmark measures a room against: every frame comes straight back to its sender.
//   node tools/ws-echo.mjs [PORT]     (0 or nothing: any free port; loopback only)
// Prints "echo: listening on 127.0.0.1:PORT" once it accepts connections.
import { WebSocketServer } from 'ws';

const port = Number(process.argv[2] ?? 0);
const server = new WebSocketServer({ host: '127.0.0.1', port, perMessageDeflate: false, maxPayload: 64 * 1024 });
server.on('listening', () => console.log(`echo: listening on 127.0.0.1:${server.address().port}`));
server.on('connection', (socket) => {
  socket.on('message', (data, isBinary) => socket.send(data, { binary: isBinary }));
});
server.on('error', (error) => {
  console.error(`echo: ${error.message}`);
  process.exit(1);
});
