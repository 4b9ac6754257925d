// Password hashes for the test accounts: scrypt with a per-account salt, stored as
// "scrypt:N:r:p:<salt base64>:<hash base64>". Checked in constant time, so a wrong password costs as long as
// a right one and reveals nothing.
import crypto from 'node:crypto';

const DEFAULTS = { N: 16384, r: 8, p: 1, keyLength: 32 };

export function hashPassword(password, salt = crypto.randomBytes(16)) {
  const { N, r, p, keyLength } = DEFAULTS;
  const hash = crypto.scryptSync(password.normalize('NFC'), salt, keyLength, { N, r, p });
  return `scrypt:${N}:${r}:${p}:${salt.toString('base64')}:${hash.toString('base64')}`;
}

export function verifyPassword(password, stored) {
  if (typeof password !== 'string' || typeof stored !== 'string') return false;
  const parts = stored.split(':');
  if (parts.length !== 6 || parts[0] !== 'scrypt') return false;
  const [N, r, p] = parts.slice(1, 4).map((x) => Number.parseInt(x, 10));
  // Refuse parameters that would make one login attempt cost the server a lot of memory or time.
  if (![N, r, p].every(Number.isSafeInteger) || N < 2 || N > 1 << 17 || r < 1 || r > 16 || p < 1 || p > 4) return false;
  const salt = Buffer.from(parts[4], 'base64');
  const expected = Buffer.from(parts[5], 'base64');
  if (salt.length < 8 || expected.length < 16 || expected.length > 64) return false;
  const actual = crypto.scryptSync(password.normalize('NFC'), salt, expected.length, { N, r, p, maxmem: 256 * 1024 * 1024 });
  return crypto.timingSafeEqual(actual, expected);
}
