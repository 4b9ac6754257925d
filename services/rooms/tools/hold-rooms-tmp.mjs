import { Client } from '@colyseus/sdk';
const [endpoint, ...names] = process.argv.slice(2);
const rooms = [];
for (const [i, name] of names.entries()) {
  const room = await new Client(endpoint).create('race', { roomName: name, maxPlayers: 2, nick: 'p' + i });
  room.onMessage('*', () => {});
  rooms.push(room);
  if (name.endsWith('!full')) {
    const r2 = await new Client(endpoint).joinById(room.roomId, { nick: 'q' + i });
    r2.onMessage('*', () => {});
  }
}
console.log('holding', rooms.length);
setTimeout(() => process.exit(0), Number(process.env.HOLD_SECONDS || 60) * 1000);
