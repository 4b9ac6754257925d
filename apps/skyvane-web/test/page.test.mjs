// The browser build as a player meets it: headless Chromium loads the page from the local platform server,
// a run is flown with the keyboard to a game over, the best score is still there after a reload, the player
// signs in through the page's login against the real identity provider, a browser bot races a desktop bot (the
// headless runner) through the real room server, and the console shows no error.
//
//   node test/page.test.mjs          (from apps/skyvane-web; ctest runs it as web_page)
//
//   SKYVANE_WEB_DIR        the built page (default: <root>/build-web/web); missing: the test is skipped (77)
//   SKYVANE_PLATFORM_BIN   the platform server (default: <root>/build/services/platform/skyvane-platform)
//   SKYVANE_HEADLESS_BIN   the desktop runner the browser races (default: <root>/build/apps/skyvane-headless/...)
//   SKYVANE_SHOTS_DIR      where the screenshots go (default: a temporary folder, named in the output)
//   SKYVANE_WEB_REQUIRED=1 a missing page fails the test instead of skipping it
//   CHROMIUM               the browser to drive (default: chromium on PATH)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..', '..');
const webDir = process.env.SKYVANE_WEB_DIR ?? path.join(root, 'build-web', 'web');
const platformBin = process.env.SKYVANE_PLATFORM_BIN
  ?? path.join(root, 'build', 'services', 'platform', 'skyvane-platform');
const headlessBin = process.env.SKYVANE_HEADLESS_BIN
  ?? path.join(root, 'build', 'apps', 'skyvane-headless', 'skyvane-headless');
const roomsDir = path.join(root, 'services', 'rooms');

if (!fs.existsSync(path.join(webDir, 'skyvane-web.wasm')) || !fs.existsSync(platformBin)) {
  console.log(`web_page: no browser build in ${webDir} (scripts/build-web.sh) or no ${platformBin}`);
  // Skipped, unless the caller has just built the page (scripts/test-web.sh).
  process.exit(process.env.SKYVANE_WEB_REQUIRED === '1' ? 1 : 77);
}

// Every wait is bounded: a slow, shared machine gets time, a stuck page a clear failure.
const LOAD_MS = 120000;
const RUN_MS = 240000;
const RACE_MS = 300000;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'skyvane-web-test-'));
const shots = process.env.SKYVANE_SHOTS_DIR ?? path.join(scratch, 'shots');
fs.mkdirSync(shots, { recursive: true });
const raceConfig = path.join(scratch, 'race-config');
const children = [];
const consoleErrors = [];
let browser = null;
let context = null;
let page = null;
let origin = '';

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  return '/usr/bin/chromium';
}

// A free loopback port, for the one server whose address another must know before it starts.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts a server and resolves with the first match of `ready` in its output; rejects when it exits first.
function start(command, args, ready, env = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    children.push(child);
    let output = '';
    const timer = setTimeout(() => reject(new Error(`${path.basename(command)} did not start:\n${output}`)), 30000);
    const onData = (chunk) => {
      output += chunk;
      const m = ready.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve(m);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${path.basename(command)} exited (${code}):\n${output}`));
    });
  });
}

async function startServers() {
  // The provider must name the page's origin before the page's server is up: the platform takes a port
  // chosen just before, and the pair is tried again if someone took that port meanwhile.
  for (let attempt = 0; ; attempt += 1) {
    const port = await freePort();
    origin = `http://127.0.0.1:${port}`;
    const identity = await start(process.execPath, [path.join(root, 'services', 'identity', 'server.mjs'),
      '--port', '0', '--web-origin', origin], /listening on (http:\/\/127\.0\.0\.1:\d+)/);
    const authority = identity[1];
    const config = path.join(scratch, 'config');
    fs.mkdirSync(config, { recursive: true });
    fs.writeFileSync(path.join(config, 'page.json'), JSON.stringify({
      identity: { authority },
      args: ['--skip-tutorial'],
    }));
    // The racing bot's page is the same game under /race/, with settings of its own (written by its test).
    fs.mkdirSync(raceConfig, { recursive: true });
    try {
      await start(platformBin, ['--port', String(port), '--data', path.join(scratch, 'platform'),
        '--content', `/play/config/=${config}`, '--content', `/play/=${webDir}`,
        '--content', `/race/config/=${raceConfig}`, '--content', `/race/=${webDir}`,
        '--jwks-url', `${authority}/jwks`, '--issuer', authority, '--audience', 'urn:skyvane:platform'],
      /platform server listening on/);
      return;
    } catch (e) {
      if (attempt >= 2) throw e;
      for (const child of children.splice(0)) child.kill();
    }
  }
}

async function status(on = page) {
  return on.evaluate(() => {
    if (!window.Module || typeof Module.ccall !== 'function' || !Module.calledRun) return null;
    return JSON.parse(Module.ccall('skyvane_status', 'string', [], []));
  });
}

// Polls the game's status until `check` holds; fails with the last status seen.
async function waitFor(what, check, timeoutMs, on = page) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await status(on).catch(() => null);
    if (last && check(last)) return last;
    await on.waitForTimeout(250);
  }
  throw new Error(`timed out waiting for ${what}; the game said ${JSON.stringify(last)}`);
}

// Clicks the named button where it is on the canvas, as a player's pointer would.
async function clickButton(name, timeoutMs = LOAD_MS) {
  const s = await waitFor(`the ${name} button`, (x) => x.buttons.some((b) => b.name === name), timeoutMs);
  const button = s.buttons.find((b) => b.name === name);
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.click(box.x + button.x, box.y + button.y);
}

async function shot(name) {
  const file = path.join(shots, `${name}.png`);
  await page.screenshot({ path: file });
  console.log(`web_page: screenshot ${file}`);
}

function watch(p) {
  p.on('console', (message) => {
    // A failed load's line names no address; its location does.
    if (message.type() === 'error') consoleErrors.push(`${message.text()} (${message.location()?.url ?? ''})`);
  });
  p.on('pageerror', (error) => consoleErrors.push(`page error: ${error.message}`));
}

before(async () => {
  await startServers();
  browser = await chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      // Headless Chromium's software display holds each swap of its output to a frame clock of its own; with
      // SwiftShader that wait, not the game, set the pace (about 6 frames a second). Unheld, the page runs
      // at the rate the game's own frames allow, as it would on a display with a GPU.
      '--disable-frame-rate-limit'],
  });
  context = await browser.newContext({ viewport: { width: 960, height: 540 } });
  page = await context.newPage();
  page.setDefaultTimeout(LOAD_MS);
  watch(page);
});

after(async () => {
  await context?.close().catch(() => {});
  await browser?.close().catch(() => {});
  for (const child of children) child.kill();
  if (!process.env.SKYVANE_SHOTS_DIR) console.log(`web_page: screenshots kept in ${shots}`);
});

const inMenu = (s) => s.scene === 'Main Menu' && s.menuReady;

test('the page loads the game to its main menu', async () => {
  const started = Date.now();
  await page.goto(`${origin}/play/index.html`);
  await page.waitForSelector('#loading.done', { state: 'attached', timeout: LOAD_MS });
  const s = await waitFor('the main menu', inMenu, LOAD_MS);
  console.log(`web_page: load to menu ${Date.now() - started} ms`);
  assert.equal(s.loggedIn, false);
  assert.match(s.username, /^GuestUser[0-9a-f]{4}$/);
  // A first start asks for the player's consent over the menu.
  await shot('consent');
  await clickButton('Agree');
  await waitFor('the consent screen to go', (x) => !x.buttons.some((b) => b.name === 'Agree'), LOAD_MS);
  await page.waitForTimeout(500);
  await shot('menu');
});

// From the main menu: a run flown with the keyboard until an obstacle ends it; the game's status at the game
// over. The pilot weaves between the lanes and fires the pulse at what is ahead, as a keyboard player does; after
// a while it stops firing, so that a pilot this lucky still meets an obstacle soon.
async function flyKeyboardRun(name) {
  await page.locator('#canvas').focus();
  // The play button has the menu's keyboard focus at start.
  await page.keyboard.press('Enter');
  await waitFor('the run to load', (s) => s.scene === 'Gameplay', LOAD_MS);
  // A direction key starts the run.
  await page.keyboard.press('ArrowLeft');
  const flying = await waitFor('the run to start', (s) => s.isGameStarted, LOAD_MS);
  assert.equal(flying.isGameOver, false);
  const keys = ['ArrowLeft', 'ArrowRight', 'ArrowRight', 'ArrowLeft'];
  const until = Date.now() + RUN_MS;
  for (let step = 0; Date.now() < until; step += 1) {
    if (step < 50) await page.keyboard.press('f');
    if (step % 3 === 0) await page.keyboard.press(keys[(step / 3) % keys.length]);
    if (step === 10 && name) await shot(name);
    await page.waitForTimeout(300);
    const s = await status().catch(() => null);
    if (s && s.isGameOver) return s;
  }
  assert.fail('the run ended in a game over');
}

test('a run flown with the keyboard ends in a game over and keeps its record across a reload', async () => {
  // A run under 1000 metres scores 0 by the game's rules, and a blind keyboard pilot seldom gets that far, so
  // the record proves itself by the run's coins, which the record adds up: runs are flown (a few at most)
  // until it holds some, and it must then come back from the browser's storage unchanged.
  let over = null;
  for (let run = 0; run < 4; run += 1) {
    if (run > 0) {
      await page.goto(`${origin}/play/index.html`);
      await waitFor('the main menu', inMenu, LOAD_MS);
    }
    const fps = (await flyKeyboardRun(run === 0 ? 'run' : '')).measuredFps;
    // The game-over screen comes (and the record is saved) a moment after the crash.
    await page.waitForTimeout(1500);
    if (run === 0) await shot('game-over');
    over = await status();
    console.log(`web_page: game over ${JSON.stringify({ bestScore: over.bestScore, coins: over.coins })}`);
    console.log(`web_page: run frames per second ${fps}`);
    if (over.coins > 0) break;
  }
  assert.ok(over.coins > 0, 'four keyboard runs took no coin');

  await page.reload();
  const again = await waitFor('the main menu after a reload', inMenu, LOAD_MS);
  assert.equal(again.coins, over.coins);
  assert.equal(again.bestScore, over.bestScore);
});

test('signing in through the page makes the player the provider\'s account', async () => {
  // From a fresh menu, whatever the test before left on the screen.
  await page.goto(`${origin}/play/index.html`);
  await page.locator('#canvas').focus();
  const s = await waitFor('the main menu', inMenu, LOAD_MS);
  assert.equal(s.loggedIn, false);
  // The user button opens the login overlay, whose Continue signs in with an account.
  await clickButton('UserButton');
  await page.waitForTimeout(500);
  await shot('login-overlay');
  await clickButton('Continue');
  await page.waitForURL(/\/interaction\//, { timeout: LOAD_MS });
  await page.fill('#username', 'pilot');
  await page.fill('#password', 'skyvane-pilot');
  await page.click('#sign-in');
  const next = await page.waitForSelector('#allow, #game-done, canvas');
  if (await next.getAttribute('id') === 'allow') await page.click('#allow');
  await page.waitForURL(/\/play\/index\.html$/, { timeout: LOAD_MS });
  const signedIn = await waitFor('the signed-in player', (x) => inMenu(x) && x.loggedIn, LOAD_MS);
  assert.equal(signedIn.username, 'pilot');
  await shot('signed-in');
});

test('a browser bot and a desktop bot race each other through the room server', async (t) => {
  if (!fs.existsSync(headlessBin) || !fs.existsSync(path.join(roomsDir, 'node_modules', '.bin', 'node'))) {
    if (process.env.SKYVANE_WEB_REQUIRED === '1') assert.fail(`no ${headlessBin} or no room server (npm ci)`);
    t.skip('no desktop runner or room server');
    return;
  }
  const rooms = await start('bash', [path.join(roomsDir, 'run.sh'), '--port', '0'], /rooms: listening on (\S+)/);
  const roomsUrl = `http://${rooms[1]}`;
  // The desktop bot makes the room, as a desktop player would; the browser's bot finds it in the room browser.
  const hostRecord = path.join(scratch, 'host-race.json');
  const host = spawn(headlessBin, ['--race', roomsUrl, '--race-role', 'host', '--race-name', 'Desky', '--races', '1',
    '--race-record', hostRecord, '--data-dir', path.join(scratch, 'host'), '--log-level', 'info', '--minutes', '5'],
  { stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(host);
  let hostOutput = '';
  host.stdout.on('data', (chunk) => { hostOutput += chunk; });
  host.stderr.on('data', (chunk) => { hostOutput += chunk; });
  const hostDone = new Promise((resolve) => host.once('exit', resolve));

  fs.writeFileSync(path.join(raceConfig, 'page.json'), JSON.stringify({
    roomServerUrl: roomsUrl,
    args: ['--skip-tutorial', '--autoplay', '--race-role', 'join', '--race-name', 'Browsy'],
  }));
  const raceContext = await browser.newContext({ viewport: { width: 960, height: 540 } });
  try {
    const racer = await raceContext.newPage();
    watch(racer);
    await racer.goto(`${origin}/race/index.html`);
    await waitFor('the browser bot in the race', (s) => s.scene === 'GameplayMultiplayer', RACE_MS, racer);
    await racer.waitForTimeout(3000);
    await racer.screenshot({ path: path.join(shots, 'race.png') });
    const raced = await waitFor('the browser bot\'s finished race', (s) => s.racesFinished >= 1, RACE_MS, racer);
    const seen = JSON.parse(await racer.evaluate(() => Module.ccall('skyvane_race_record', 'string', [], [])));
    const code = await Promise.race([hostDone, new Promise((resolve) => setTimeout(() => resolve('timeout'), 60000))]);
    assert.equal(code, 0, `the desktop bot did not finish:\n${hostOutput.slice(-4000)}`);
    const desk = JSON.parse(fs.readFileSync(hostRecord, 'utf8'))[0];
    const web = seen[0];
    assert.ok(desk && web, 'both devices recorded the race');

    // One room, made by the desktop, with one level order and one start on the network clock.
    assert.equal(desk.room, "Desky's Room");
    assert.equal(web.room, desk.room);
    assert.equal(desk.master, true);
    assert.equal(web.master, false);
    assert.ok(desk.levelOrder.length > 0);
    assert.equal(web.levelOrder, desk.levelOrder);
    assert.equal(web.startTime, desk.startTime);
    // The master's track objects reach the browser as remote calls and are made there at the same places. A
    // browser at a few frames a second shows the master's avatar late and drops the records that land too far
    // ahead of it (each with a warning), and may make the rest in another order: every object it made must
    // be one the desktop made, and enough of them.
    fs.writeFileSync(path.join(shots, 'race-records.json'), JSON.stringify({ desk, web }));
    const key = (x) => `${x.type}/${x.ind}@${x.pos.map((v) => v.toFixed(2)).join(',')}`;
    const made = new Set(desk.spawns.map(key));
    const strays = web.spawns.map(key).filter((k) => !made.has(k));
    assert.deepEqual(strays, [], 'the browser made track objects the desktop did not');
    assert.ok(web.spawns.length >= 5, `only ${web.spawns.length} of the desktop's ${desk.spawns.length} track objects`);
    // One winner. The desktop leaves after its race, so a browser still flying sees its rival leave.
    if (desk.result === 'won') assert.ok(['lost', 'opponentLeft'].includes(web.result), web.result);
    else assert.equal(web.result, 'won');
    console.log(`web_page: race ${JSON.stringify({ room: desk.room, desktopObjects: desk.spawns.length,
      browserObjects: web.spawns.length, desktop: desk.result, browser: web.result, fps: raced.measuredFps })}`);
  } finally {
    await raceContext.close().catch(() => {});
  }
});

test('the console showed no error', () => {
  assert.deepEqual(consoleErrors, []);
});
