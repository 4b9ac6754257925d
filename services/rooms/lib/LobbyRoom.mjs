// The lobby: lists the open race rooms and tells its members of every change. A row is [roomId, name,
// players, maxPlayers]; "rooms" sends all rows on joining, "+" a new or changed row, "-" a room id that is
// gone. Rooms are seen on every process that shares the presence store.
import { Room, matchMaker, subscribeLobby } from '@colyseus/core';

function rowOf(cache) {
  if (!cache || cache.name !== 'race' || cache.private || cache.unlisted) return undefined;
  const name = typeof cache.metadata?.name === 'string' ? cache.metadata.name : cache.roomId;
  return [cache.roomId, name, cache.clients, cache.maxClients];
}

function sameRow(a, b) {
  return a.length === b.length && a.every((value, i) => value === b[i]);
}

export class LobbyRoom extends Room {
  async onCreate() {
    // The lobby itself is not a room to list.
    this['_listing'].unlisted = true;
    this.rows = new Map();
    this.unsubscribe = await subscribeLobby((roomId, cache) => this.onListing(roomId, cache));
    for (const cache of await matchMaker.query({ private: false, unlisted: false })) {
      const row = rowOf(cache);
      if (row) this.rows.set(row[0], row);
    }
    // Lobby members only listen.
    this.onMessage('*', () => {});
  }

  onJoin(client) {
    client.send('rooms', [...this.rows.values()]);
  }

  onListing(roomId, cache) {
    const row = rowOf(cache);
    const before = this.rows.get(roomId);
    if (!row) {
      if (before) {
        this.rows.delete(roomId);
        this.broadcast('-', roomId);
      }
      return;
    }
    // The listing is announced several times per change; members hear of real changes only.
    if (before && sameRow(before, row)) return;
    this.rows.set(roomId, row);
    this.broadcast('+', row);
  }

  onDispose() {
    this.unsubscribe?.();
  }
}
