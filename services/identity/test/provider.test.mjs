// The provider end to end, as the game's client uses it: sign-in in headless Chromium through our own pages,
// the code exchanged with PKCE, userinfo, a JWT for the gaming platform, refresh, revocation and sign-out.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, '..');
let provider;
let issuer;
const logs = [];

function startProvider(args = []) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(root, 'server.mjs'), '--port', '0', ...args],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    const timer = setTimeout(() => reject(new Error('provider did not start')), 15000);
    child.stderr.on('data', (d) => logs.push(String(d)));
    child.stdout.on('data', (d) => {
      logs.push(String(d));
      const m = String(d).match(/listening on (http:\/\/127\.0\.0\.1:\d+)/);
      if (m) { clearTimeout(timer); resolve({ child, issuer: m[1] }); }
    });
    child.on('exit', (code) => reject(new Error(`provider exited ${code}: ${logs.join('')}`)));
  });
}

function runBrowser(url, env) {
  const reportFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'skyvane-report-')), 'r.jsonl');
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(root, 'tools', 'browser.mjs'), url], {
      env: { ...process.env, SKYVANE_BROWSER_REPORT: reportFile, ...env }, stdio: 'ignore',
    });
    child.on('exit', () => {
      const line = fs.existsSync(reportFile) ? fs.readFileSync(reportFile, 'utf8').trim() : '{}';
      resolve(JSON.parse(line || '{}'));
    });
  });
}

// The game's loopback listener in miniature: the first request to /oauth2redirect is the answer.
function listenForRedirect() {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      const u = new URL(req.url, 'http://127.0.0.1');
      if (u.pathname !== '/oauth2redirect') { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<p id="game-done">Back to the game</p>');
      server.close();
      server.emit('answer', u.searchParams);
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

const b64url = (buf) => buf.toString('base64url');

async function post(url, form) {
  const r = await fetch(url, { method: 'POST', body: new URLSearchParams(form) });
  return { status: r.status, body: await r.json() };
}

async function signIn(user, password, extra = {}) {
  const listener = await listenForRedirect();
  const redirect = `http://127.0.0.1:${listener.address().port}/oauth2redirect`;
  const verifier = b64url(crypto.randomBytes(32));
  const state = b64url(crypto.randomBytes(16));
  const auth = new URL(`${issuer}/auth`);
  const params = {
    client_id: 'skyvane-desktop', response_type: 'code', redirect_uri: redirect,
    scope: 'openid email profile offline_access game', resource: 'urn:skyvane:platform', prompt: 'consent',
    state, nonce: b64url(crypto.randomBytes(16)), code_challenge_method: 'S256',
    code_challenge: b64url(crypto.createHash('sha256').update(verifier).digest()), ...extra,
  };
  for (const [k, v] of Object.entries(params)) auth.searchParams.set(k, v);
  const answer = new Promise((resolve) => listener.once('answer', resolve));
  const report = await runBrowser(auth.href, { SKYVANE_BROWSER_USER: user, SKYVANE_BROWSER_PASSWORD: password });
  if (report.outcome !== 'done') { listener.close(); return { report }; }
  const query = await answer;
  assert.equal(query.get('state'), state);
  const tokens = await post(`${issuer}/token`, {
    grant_type: 'authorization_code', code: query.get('code'), redirect_uri: redirect,
    client_id: 'skyvane-desktop', code_verifier: verifier,
  });
  return { report, tokens, redirect };
}

before(async () => { ({ child: provider, issuer } = await startProvider()); });
after(() => provider?.kill('SIGTERM'));

test('discovery names the endpoints the game needs', async () => {
  const d = await (await fetch(`${issuer}/.well-known/openid-configuration`)).json();
  assert.equal(d.issuer, issuer);
  for (const k of ['authorization_endpoint', 'token_endpoint', 'userinfo_endpoint', 'jwks_uri',
    'end_session_endpoint', 'revocation_endpoint']) assert.ok(d[k], k);
  assert.deepEqual(d.code_challenge_methods_supported, ['S256']);
});

test('a signed-in player gets a profile, a platform JWT, refresh and revocation', async () => {
  const { report, tokens } = await signIn('pilot', 'skyvane-pilot');
  assert.equal(report.outcome, 'done');
  assert.equal(tokens.status, 200, JSON.stringify(tokens.body));
  assert.ok(tokens.body.refresh_token, 'offline access gives a refresh token');
  assert.ok(tokens.body.id_token);

  const info = await (await fetch(`${issuer}/me`, { headers: { Authorization: `Bearer ${tokens.body.access_token}` } })).json();
  assert.equal(info.username, 'pilot');
  assert.equal(info.name, 'Ada Pilot');
  assert.equal(info.picture, `${issuer}/pictures/pilot.png`);
  const pic = await fetch(info.picture);
  assert.equal(pic.headers.get('content-type'), 'image/png');

  const api = await post(`${issuer}/token`, {
    grant_type: 'refresh_token', refresh_token: tokens.body.refresh_token, client_id: 'skyvane-desktop',
    resource: 'urn:skyvane:platform',
  });
  assert.equal(api.status, 200, JSON.stringify(api.body));
  const [header, payload] = api.body.access_token.split('.').slice(0, 2)
    .map((p) => JSON.parse(Buffer.from(p, 'base64url').toString()));
  assert.equal(header.alg, 'RS256');
  assert.equal(payload.aud, 'urn:skyvane:platform');
  assert.equal(payload.iss, issuer);
  assert.ok(api.body.refresh_token && api.body.refresh_token !== tokens.body.refresh_token, 'refresh tokens rotate');

  const revoked = await fetch(`${issuer}/token/revocation`, {
    method: 'POST', body: new URLSearchParams({ token: api.body.refresh_token, client_id: 'skyvane-desktop' }),
  });
  assert.equal(revoked.status, 200);
  const again = await post(`${issuer}/token`, {
    grant_type: 'refresh_token', refresh_token: api.body.refresh_token, client_id: 'skyvane-desktop',
  });
  assert.equal(again.body.error, 'invalid_grant');
});

test('a wrong password stays on the sign-in page with its error', async () => {
  const { report } = await signIn('pilot', 'not-the-password');
  assert.equal(report.outcome, 'refused');
  assert.match(report.text, /Wrong user name or password/);
  assert.ok(!logs.join('').includes('not-the-password'), 'the password is never logged');
});

test('the pages load nothing from outside', async () => {
  const auth = new URL(`${issuer}/auth`);
  const verifier = b64url(crypto.randomBytes(32));
  for (const [k, v] of Object.entries({
    client_id: 'skyvane-desktop', response_type: 'code', redirect_uri: 'http://127.0.0.1:9/oauth2redirect',
    scope: 'openid', state: 'x', code_challenge_method: 'S256',
    code_challenge: b64url(crypto.createHash('sha256').update(verifier).digest()),
  })) auth.searchParams.set(k, v);
  const first = await fetch(auth, { redirect: 'manual' });
  const cookie = first.headers.getSetCookie().map((c) => c.split(';')[0]).join('; ');
  const page = await fetch(new URL(first.headers.get('location'), issuer), { headers: { cookie } });
  const html = await page.text();
  assert.match(html, /id="username"/);
  assert.match(page.headers.get('content-security-policy'), /default-src 'none'/);
  for (const body of [html, await (await fetch(`${issuer}/session/end`)).text()]) {
    assert.doesNotMatch(body, /https?:\/\/(?!127\.0\.0\.1)/);
  }
});
