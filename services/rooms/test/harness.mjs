// Starts what the tests need as child processes on this machine only: a Redis server on a private unix
// socket, and room servers on any free loopback port. Everything started here is stopped by stopAll().
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const started = [];
const folders = [];

function waitFor(check, what, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const poll = () => {
      const value = check();
      if (value) return resolve(value);
      if (Date.now() > until) return reject(new Error(`timed out waiting for ${what}`));
      setTimeout(poll, 20);
    };
    poll();
  });
}

export async function startRedis() {
  const dir = mkdtempSync(path.join(tmpdir(), 'skyvane-redis-'));
  folders.push(dir);
  const socket = path.join(dir, 'redis.sock');
  const child = spawn('redis-server', ['--port', '0', '--unixsocket', socket, '--save', '', '--appendonly', 'no',
    '--dir', dir], { stdio: 'ignore' });
  started.push(child);
  await waitFor(() => existsSync(socket), 'redis');
  return socket;
}

export async function startRooms({ redis } = {}) {
  const args = [path.join(here, '..', 'server.mjs'), '--port', '0'];
  if (redis) args.push('--redis', redis);
  const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, SKYVANE_ROOMS_QUIET: '1' } });
  started.push(child);
  let out = '';
  child.stdout.on('data', (chunk) => { out += chunk; });
  const address = await waitFor(() => /listening on (\S+)/.exec(out)?.[1], 'the room server');
  return { address, endpoint: `ws://${address}`, child };
}

export function stop(child) {
  if (child.exitCode === null) child.kill('SIGKILL');
}

export function stopAll() {
  for (const child of started) stop(child);
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
}

export function nextMessage(room, type, which = () => true, timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no "${type}" within ${timeoutMs} ms`)), timeoutMs);
    const off = room.onMessage(type, (message) => {
      if (!which(message)) return;
      clearTimeout(timer);
      off();
      resolve(message);
    });
  });
}
