// The browser build as a player meets it: headless Chromium loads the page from the local platform server,
// a run is flown with the keyboard to a game over, the best score is still there after a reload, the player
// signs in through the page's login against the real identity provider, and the console shows no error.
//
//   node test/page.test.mjs          (from apps/skyvane-web; ctest runs it as web_page)
//
//   SKYVANE_WEB_DIR        the built page (default: <root>/build-web/web); missing: the test is skipped (77)
//   SKYVANE_PLATFORM_BIN   the platform server (default: <root>/build/services/platform/skyvane-platform)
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

if (!fs.existsSync(path.join(webDir, 'skyvane-web.wasm')) || !fs.existsSync(platformBin)) {
  console.log(`web_page: no browser build in ${webDir} (scripts/build-web.sh) or no ${platformBin}`);
  // Skipped, unless the caller has just built the page (scripts/test-web.sh).
  process.exit(process.env.SKYVANE_WEB_REQUIRED === '1' ? 1 : 77);
}

// Every wait is bounded: a slow, shared machine gets time, a stuck page a clear failure.
const LOAD_MS = 120000;
const RUN_MS = 240000;

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'skyvane-web-test-'));
const shots = process.env.SKYVANE_SHOTS_DIR ?? path.join(scratch, 'shots');
fs.mkdirSync(shots, { recursive: true });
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
    try {
      await start(platformBin, ['--port', String(port), '--data', path.join(scratch, 'platform'),
        '--content', `/play/config/=${config}`, '--content', `/play/=${webDir}`,
        '--jwks-url', `${authority}/jwks`, '--issuer', authority, '--audience', 'urn:skyvane:platform'],
      /platform server listening on/);
      return;
    } catch (e) {
      if (attempt >= 2) throw e;
      for (const child of children.splice(0)) child.kill();
    }
  }
}

async function status() {
  return page.evaluate(() => {
    if (!window.Module || typeof Module.ccall !== 'function' || !Module.calledRun) return null;
    return JSON.parse(Module.ccall('skyvane_status', 'string', [], []));
  });
}

// Polls the game's status until `check` holds; fails with the last status seen.
async function waitFor(what, check, timeoutMs) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await status().catch(() => null);
    if (last && check(last)) return last;
    await page.waitForTimeout(250);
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
  await shot('menu');
});

test('a run flown with the keyboard ends in a game over and keeps its best score across a reload', async () => {
  await page.locator('#canvas').focus();
  // The play button has the menu's keyboard focus at start.
  await page.keyboard.press('Enter');
  await waitFor('the run to load', (s) => s.scene === 'Gameplay', LOAD_MS);
  // A direction key starts the run. The pilot then weaves between the lanes and fires the pulse at what
  // is ahead, as a keyboard player does, until an obstacle ends the run.
  await page.keyboard.press('ArrowLeft');
  const flying = await waitFor('the run to start', (s) => s.isGameStarted, LOAD_MS);
  assert.equal(flying.isGameOver, false);
  let shotTaken = false;
  const keys = ['ArrowLeft', 'ArrowRight', 'ArrowRight', 'ArrowLeft'];
  const until = Date.now() + RUN_MS;
  let over = null;
  for (let step = 0; Date.now() < until; step += 1) {
    await page.keyboard.press('f');
    if (step % 3 === 0) await page.keyboard.press(keys[(step / 3) % keys.length]);
    if (!shotTaken && step === 10) {
      await shot('run');
      shotTaken = true;
    }
    await page.waitForTimeout(300);
    const s = await status().catch(() => null);
    if (s && s.isGameOver) {
      over = s;
      break;
    }
  }
  assert.ok(over, 'the run ended in a game over');
  await page.waitForTimeout(1500);
  await shot('game-over');
  over = await status();
  console.log(`web_page: game over ${JSON.stringify({ bestScore: over.bestScore, coins: over.coins })}`);
  // Under 1000 metres a run scores 0 by the game's rules, and a blind keyboard pilot seldom gets that far:
  // the reload must then keep the record as it was.
  const fps = over.measuredFps;
  console.log(`web_page: run frames per second ${fps}`);

  await page.reload();
  const again = await waitFor('the main menu after a reload', inMenu, LOAD_MS);
  assert.equal(again.bestScore, over.bestScore);
  assert.equal(again.coins, over.coins);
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

test('the console showed no error', () => {
  assert.deepEqual(consoleErrors, []);
});
