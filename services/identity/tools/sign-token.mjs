#!/usr/bin/env node
// Signs a JWT with the provider's own key, for tests that need a genuine token in a state the provider would
// not issue (already expired, say):  node tools/sign-token.mjs KEYS.json '{"sub":"x","exp":1}'
// KEYS.json is the file the provider was started with (--keys), which holds its private key.
import crypto from 'node:crypto';
import fs from 'node:fs';

const [keysFile, claimsText] = process.argv.slice(2);
if (!keysFile || !claimsText) {
  console.error('usage: node tools/sign-token.mjs KEYS.json CLAIMS_JSON');
  process.exit(2);
}
const jwk = JSON.parse(fs.readFileSync(keysFile, 'utf8')).keys[0];
const header = { alg: 'RS256', typ: 'at+jwt', kid: jwk.kid };
const input = `${Buffer.from(JSON.stringify(header)).toString('base64url')}.${
  Buffer.from(claimsText).toString('base64url')}`;
const signature = crypto.sign('sha256', Buffer.from(input), crypto.createPrivateKey({ key: jwk, format: 'jwk' }));
console.log(`${input}.${signature.toString('base64url')}`);
