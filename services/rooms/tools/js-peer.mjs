// A player written with the official JavaScript SDK, for interoperability tests with the C++ client:
//   node tools/js-peer.mjs ENDPOINT ROOM_ID
// Joins the room, sets the property "FromJs", calls "FromJs"(1.5, "x", true) on view 5 for the others, and
// answers every "FromCpp" call with "Echo" carrying the same arguments. Prints one line per event and
// leaves after `SKYVANE_PEER_SECONDS` (default 10) seconds or on "Bye".
import { Client } from '@colyseus/sdk';

const [endpoint, roomId] = process.argv.slice(2);
const say = (line) => console.log(`js: ${line}`);
const room = await new Client(endpoint.replace(/^http/, 'ws')).joinById(roomId, { nick: 'js' });

room.onMessage('welcome', (w) => {
  say(`joined as ${w.a} with master ${w.master}`);
  room.send('props', { set: { FromJs: 'hello' } });
  room.send('rpc', { v: 5, m: 'FromJs', a: [1.5, 'x', true], t: 1 });
});
room.onMessage('props', (p) => say(`props ${JSON.stringify(p.set)} by ${p.by}`));
room.onMessage('rpc', (call) => {
  say(`rpc ${call.m} ${JSON.stringify(call.a)} from ${call.s}`);
  if (call.m === 'FromCpp') room.send('rpc', { v: call.v, m: 'Echo', a: call.a, t: 1 });
  if (call.m === 'Bye') room.leave().then(() => process.exit(0));
});
room.onMessage('*', () => {});
setTimeout(() => room.leave().then(() => process.exit(0)), Number(process.env.SKYVANE_PEER_SECONDS || 10) * 1000);
