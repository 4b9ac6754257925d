#!/usr/bin/env node
// Skyvane's identity provider for local play and tests: an OpenID Connect provider (oidc-provider) with our
// own sign-in, consent and sign-out pages, test accounts from a file with hashed passwords, refresh tokens, and
// JWT access tokens for the gaming platform (the platform checks them against this provider's published keys).
//
//   node server.mjs [--port 0] [--accounts accounts.json] [--clients clients.json] [--keys keys.json]
//                   [--access-token-ttl 3600] [--id-token-ttl 3600] [--refresh-token-ttl 1209600]
//
// It listens on 127.0.0.1 only and prints "identity provider listening on <issuer>" once it serves; with
// --port 0 the system picks a free port, which that line tells.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import Provider, { errors } from 'oidc-provider';

import { verifyPassword } from './lib/passwords.mjs';
import {
  consentPage, errorPage, loggedOutPage, loginPage, logoutPage, sendPage,
} from './lib/pages.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const WEB_CLIENT_ID = 'skyvane-web';

// The browser build's page as a public client: it comes back to the page itself after signing in and out.
function webClients(origins) {
  if (origins.length === 0) return [];
  const pages = origins.map((o) => `${o}/play/index.html`);
  return [{
    client_id: WEB_CLIENT_ID,
    client_name: 'Skyvane (browser)',
    application_type: 'web',
    token_endpoint_auth_method: 'none',
    grant_types: ['authorization_code', 'refresh_token'],
    response_types: ['code'],
    redirect_uris: pages,
    post_logout_redirect_uris: pages,
  }];
}

function parseArgs(argv) {
  const options = {
    port: 0,
    accounts: path.join(here, 'accounts.json'),
    clients: path.join(here, 'clients.json'),
    keys: '',
    accessTokenTtl: 3600,
    idTokenTtl: 3600,
    refreshTokenTtl: 14 * 24 * 3600,
    webOrigin: [],
  };
  const numeric = new Set(['port', 'accessTokenTtl', 'idTokenTtl', 'refreshTokenTtl']);
  for (let i = 2; i < argv.length; i += 1) {
    const flag = argv[i];
    if (flag === '--help' || flag === '-h') {
      console.log('usage: node server.mjs [--port N] [--accounts FILE] [--clients FILE] [--keys FILE] '
        + '[--access-token-ttl S] [--id-token-ttl S] [--refresh-token-ttl S] [--web-origin ORIGIN]...');
      process.exit(0);
    }
    const key = flag.replace(/^--/, '').replace(/-([a-z])/g, (_, c) => c.toUpperCase());
    if (!(key in options) || i + 1 >= argv.length) {
      console.error(`identity: unknown or incomplete option ${flag}`);
      process.exit(2);
    }
    const value = argv[(i += 1)];
    if (key === 'webOrigin') {
      // The browser build's pages: each origin (scheme, host and port) may sign in as the web client.
      let origin;
      try {
        origin = new URL(value).origin;
      } catch {
        origin = 'null';
      }
      if (origin === 'null' || origin !== value.replace(/\/$/, '')) {
        console.error(`identity: --web-origin wants an origin such as http://127.0.0.1:8720, got ${value}`);
        process.exit(2);
      }
      options.webOrigin.push(origin);
    } else if (numeric.has(key)) {
      const n = Number.parseInt(value, 10);
      if (!Number.isSafeInteger(n) || n < 0 || (key === 'port' ? n > 65535 : n < 1)) {
        console.error(`identity: ${flag} wants a whole number, got ${value}`);
        process.exit(2);
      }
      options[key] = n;
    } else {
      options[key] = value;
    }
  }
  return options;
}

function readJson(file, what) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    console.error(`identity: cannot read the ${what} file ${file}: ${e.message}`);
    process.exit(1);
  }
  return undefined;
}

function loadAccounts(file) {
  const list = readJson(file, 'accounts').accounts;
  if (!Array.isArray(list) || list.length === 0) {
    console.error(`identity: ${file} has no "accounts" list`);
    process.exit(1);
  }
  const byName = new Map();
  const bySub = new Map();
  for (const a of list) {
    if (typeof a.sub !== 'string' || typeof a.username !== 'string' || typeof a.password !== 'string'
      || !a.password.startsWith('scrypt:')) {
      console.error(`identity: an account in ${file} lacks sub, username or a hashed password`);
      process.exit(1);
    }
    byName.set(a.username.toLowerCase(), a);
    bySub.set(a.sub, a);
  }
  return { byName, bySub };
}

// The signing key stays the same across restarts when a keys file is named, so tokens the game stored
// still verify; without one each start makes a fresh key (tests).
function loadSigningKeys(file) {
  if (file && fs.existsSync(file)) return readJson(file, 'keys');
  const { privateKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 2048 });
  const jwk = { ...privateKey.export({ format: 'jwk' }), use: 'sig', alg: 'RS256' };
  jwk.kid = crypto.createHash('sha256').update(jwk.n).digest('base64url').slice(0, 16);
  const jwks = { keys: [jwk] };
  if (file) fs.writeFileSync(file, JSON.stringify(jwks), { mode: 0o600 });
  return jwks;
}

async function readForm(req, limit = 16 * 1024) {
  let size = 0;
  const chunks = [];
  for await (const chunk of req) {
    size += chunk.length;
    if (size > limit) throw new Error('form too large');
    chunks.push(chunk);
  }
  return new URLSearchParams(Buffer.concat(chunks).toString('utf8'));
}

function describeScopes(details, apiResource) {
  const words = {
    openid: 'your account id', profile: 'your name and picture', email: 'your e-mail address',
    offline_access: 'to keep you signed in',
  };
  const asked = [...(details.missingOIDCScope ?? [])].map((s) => words[s] ?? s);
  if (details.missingResourceScopes?.[apiResource]) asked.push('to report your games to the gaming platform');
  return asked.length ? asked : ['to sign you in'];
}

async function main() {
  const options = parseArgs(process.argv);
  const accounts = loadAccounts(options.accounts);
  const clientConfig = readJson(options.clients, 'clients');
  const apiResource = clientConfig.apiResource ?? 'urn:skyvane:platform';
  const apiScope = clientConfig.apiScope ?? 'game';
  const jwks = loadSigningKeys(options.keys);

  const server = http.createServer();
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(options.port, '127.0.0.1', resolve);
  });
  const issuer = `http://127.0.0.1:${server.address().port}`;

  const configuration = {
    clients: [...clientConfig.clients, ...webClients(options.webOrigin)],
    jwks,
    cookies: { keys: [crypto.randomBytes(32).toString('base64url')] },
    scopes: ['openid', 'offline_access', 'email', 'profile'],
    claims: {
      openid: ['sub'],
      email: ['email', 'email_verified'],
      profile: ['name', 'given_name', 'family_name', 'preferred_username', 'username', 'picture'],
    },
    responseTypes: ['code'],
    pkce: { required: () => true },
    rotateRefreshToken: true,
    // Only the browser build's page calls the provider from a page, and only from the origins it was given.
    clientBasedCORS: (_ctx, origin, client) => client.clientId === WEB_CLIENT_ID && options.webOrigin.includes(origin),
    interactions: { url: (_ctx, interaction) => `/interaction/${interaction.uid}` },
    ttl: {
      AccessToken: options.accessTokenTtl,
      IdToken: options.idTokenTtl,
      AuthorizationCode: 60,
      Interaction: 600,
      Session: options.refreshTokenTtl,
      Grant: options.refreshTokenTtl,
      RefreshToken: options.refreshTokenTtl,
    },
    features: {
      devInteractions: { enabled: false },
      revocation: { enabled: true },
      rpInitiatedLogout: {
        enabled: true,
        async logoutSource(ctx, form) {
          sendPage(ctx.res, 200, 'Sign out', logoutPage(ctx.host, form));
          ctx.respond = false;
        },
        async postLogoutSuccessSource(ctx) {
          sendPage(ctx.res, 200, 'Signed out', loggedOutPage());
          ctx.respond = false;
        },
      },
      // The gaming platform is a resource server: tokens for it are JWTs it can check with our keys alone.
      resourceIndicators: {
        enabled: true,
        defaultResource: async () => undefined,
        useGrantedResource: async () => false,
        async getResourceServerInfo(_ctx, indicator) {
          if (indicator !== apiResource) throw new errors.InvalidTarget();
          return {
            scope: apiScope,
            audience: apiResource,
            accessTokenTTL: options.accessTokenTtl,
            accessTokenFormat: 'jwt',
            jwt: { sign: { alg: 'RS256' } },
          };
        },
      },
    },
    async findAccount(_ctx, sub) {
      const a = accounts.bySub.get(sub);
      if (!a) return undefined;
      return {
        accountId: sub,
        async claims() {
          return {
            sub,
            name: a.name,
            given_name: a.given_name,
            family_name: a.family_name,
            preferred_username: a.username,
            username: a.username,
            picture: a.picture ? new URL(a.picture, issuer).href : undefined,
            email: a.email,
            email_verified: Boolean(a.email_verified),
          };
        },
      };
    },
    async renderError(ctx, out) {
      sendPage(ctx.res, ctx.status || 400, 'Sign-in problem', errorPage(out.error, out.error_description));
      ctx.respond = false;
    },
  };

  const provider = new Provider(issuer, configuration);
  // One line per failure, naming the kind only: requests and tokens never reach this log.
  for (const event of ['grant.error', 'server_error', 'authorization.error', 'end_session.error',
    'revocation.error', 'userinfo.error']) {
    provider.on(event, (_ctx, err) => console.error(`identity: ${event}: ${err.name}: ${err.message}`));
  }
  const providerCallback = provider.callback();
  const pictures = path.join(here, 'pictures');

  async function interaction(req, res, uid, action) {
    const details = await provider.interactionDetails(req, res);
    if (details.uid !== uid) throw new errors.SessionNotFound('interaction mismatch');
    const client = await provider.Client.find(details.params.client_id);
    const clientName = client?.clientName ?? details.params.client_id;
    const { prompt } = details;

    if (req.method === 'GET' && !action) {
      if (prompt.name === 'login') return sendPage(res, 200, 'Sign in', loginPage(uid, clientName));
      return sendPage(res, 200, 'Allow access', consentPage(uid, clientName, describeScopes(prompt.details, apiResource)));
    }
    if (req.method !== 'POST') return sendPage(res, 405, 'Sign-in problem', errorPage('method not allowed'));

    if (action === 'login') {
      if (prompt.name !== 'login') return sendPage(res, 400, 'Sign-in problem', errorPage('not signing in'));
      const form = await readForm(req);
      const username = form.get('username') ?? '';
      const account = accounts.byName.get(username.toLowerCase());
      // The hash is checked even for an unknown name, so the answer takes as long either way.
      const ok = verifyPassword(form.get('password') ?? '', account?.password ?? accounts.byName.values().next().value.password);
      if (!account || !ok) {
        console.error(`identity: sign-in refused for "${username.slice(0, 64)}"`);
        return sendPage(res, 401, 'Sign in', loginPage(uid, clientName, { error: 'Wrong user name or password', username }));
      }
      return provider.interactionFinished(req, res, { login: { accountId: account.sub } }, { mergeWithLastSubmission: false });
    }
    if (action === 'confirm') {
      if (prompt.name !== 'consent') return sendPage(res, 400, 'Sign-in problem', errorPage('nothing to allow'));
      const { accountId } = details.session;
      const grant = details.grantId
        ? await provider.Grant.find(details.grantId)
        : new provider.Grant({ accountId, clientId: details.params.client_id });
      const d = prompt.details;
      if (d.missingOIDCScope) grant.addOIDCScope(d.missingOIDCScope.join(' '));
      if (d.missingOIDCClaims) grant.addOIDCClaims(d.missingOIDCClaims);
      for (const [indicator, scopes] of Object.entries(d.missingResourceScopes ?? {})) {
        grant.addResourceScope(indicator, scopes.join(' '));
      }
      const grantId = await grant.save();
      return provider.interactionFinished(req, res, { consent: { grantId } }, { mergeWithLastSubmission: true });
    }
    if (action === 'abort') {
      return provider.interactionFinished(req, res, {
        error: 'access_denied', error_description: 'The player cancelled the sign-in',
      }, { mergeWithLastSubmission: false });
    }
    return sendPage(res, 404, 'Sign-in problem', errorPage('no such page'));
  }

  server.on('request', async (req, res) => {
    const url = new URL(req.url, issuer);
    try {
      const m = url.pathname.match(/^\/interaction\/([A-Za-z0-9_-]{1,64})(?:\/(login|confirm|abort))?$/);
      if (m) return await interaction(req, res, m[1], m[2]);
      // Browsers ask every origin for an icon; the sign-in pages have none, and say so without an error.
      if (url.pathname === '/favicon.ico') {
        res.writeHead(204);
        return res.end();
      }
      const pic = url.pathname.match(/^\/pictures\/([a-z0-9_-]{1,64}\.png)$/);
      if (pic && req.method === 'GET') {
        const file = path.join(pictures, pic[1]);
        if (!fs.existsSync(file)) return sendPage(res, 404, 'Not found', errorPage('no such picture'));
        const headers = { 'Content-Type': 'image/png', 'Cache-Control': 'max-age=3600', Vary: 'Origin' };
        // The browser game fetches the player's picture from its own origin: only the pages given by
        // --web-origin may read it from a script.
        if (options.webOrigin.includes(req.headers.origin)) headers['Access-Control-Allow-Origin'] = req.headers.origin;
        res.writeHead(200, headers);
        return res.end(fs.readFileSync(file));
      }
      return providerCallback(req, res);
    } catch (err) {
      const status = err instanceof errors.SessionNotFound ? 400 : 500;
      console.error(`identity: ${req.method} ${url.pathname}: ${err.name}: ${err.message}`);
      if (!res.headersSent) sendPage(res, status, 'Sign-in problem', errorPage(status === 400 ? 'this sign-in has expired, start again from the game' : 'server error'));
      else res.end();
    }
    return undefined;
  });

  const stop = () => server.close(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  console.log(`identity provider listening on ${issuer}`);
}

main().catch((e) => {
  console.error(`identity: ${e.stack ?? e}`);
  process.exit(1);
});
