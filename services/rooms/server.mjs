// The race room server. One command starts it:
//   node server.mjs [--host 127.0.0.1] [--port 2567] [--redis redis://127.0.0.1:6379]
// --port 0 takes any free port. With --redis, processes that share the Redis server share rooms and the
// lobby: a player matched on one process is sent to the process that holds the room.
// Prints "rooms: listening on HOST:PORT" once it accepts players.
import http from 'node:http';

import { Server, matchMaker } from '@colyseus/core';
import { WebSocketTransport } from '@colyseus/ws-transport';

import { LobbyRoom } from './lib/LobbyRoom.mjs';
import { RaceRoom } from './lib/RaceRoom.mjs';

function parseArgs(argv) {
  const options = { host: '127.0.0.1', port: 2567, redis: process.env.SKYVANE_ROOMS_REDIS || '' };
  for (let i = 0; i < argv.length; i++) {
    const [flag, value] = [argv[i], argv[i + 1]];
    if (flag === '--host') options.host = value;
    else if (flag === '--port') options.port = Number(value);
    else if (flag === '--redis') options.redis = value;
    else if (flag === '--help') {
      console.log('usage: node server.mjs [--host HOST] [--port PORT] [--redis URL]');
      process.exit(0);
    } else {
      console.error(`rooms: unknown option ${flag}`);
      process.exit(2);
    }
    i++;
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    console.error('rooms: --port takes a number from 0 to 65535');
    process.exit(2);
  }
  return options;
}

async function scaleOut(redisUrl) {
  if (!redisUrl) return {};
  const { RedisPresence } = await import('@colyseus/redis-presence');
  const { RedisDriver } = await import('@colyseus/redis-driver');
  return { presence: new RedisPresence(redisUrl), driver: new RedisDriver(redisUrl) };
}

async function main() {
  const options = parseArgs(process.argv.slice(2));
  // The port is bound first, so a process that took any free port can name its own public address: the
  // address other processes send players to.
  const httpServer = http.createServer();
  await new Promise((resolve, reject) => {
    httpServer.once('error', reject);
    httpServer.listen(options.port, options.host, resolve);
  });
  const { port } = httpServer.address();
  // Rooms hold players to smaller frames themselves (see RaceRoom); this is the transport's hard stop.
  const transport = new WebSocketTransport({ server: httpServer, maxPayload: 64 * 1024 });
  // The socket was already listening when the transport was made, so its heartbeat starts here.
  transport.autoTerminateUnresponsiveClients(3000, 2);
  const gameServer = new Server({
    transport,
    greet: false,
    publicAddress: `${options.host}:${port}`,
    ...(await scaleOut(options.redis)),
  });
  gameServer.define('lobby', LobbyRoom);
  gameServer.define('race', RaceRoom).enableRealtimeListing();
  await gameServer.serverless();
  console.log(`rooms: listening on ${options.host}:${port} (process ${matchMaker.processId}${options.redis ? ', redis' : ''})`);
}

main().catch((error) => {
  console.error(`rooms: could not start: ${error.message}`);
  process.exit(1);
});
