// Checks for what clients send. Every relayed message is rebuilt from checked fields, so nothing a client adds
// (a made-up sender, extra keys, an oversize string) reaches another client.

export const LIMITS = Object.freeze({
  keyLength: 64,
  stringLength: 2048,
  args: 32,
  propsPerMessage: 32,
  propsPerRoom: 128,
  buffered: 1024,
  nickLength: 32,
  roomNameLength: 64,
  dataItems: 32,
  viewsPerActor: 999,
});

export function isInt(value, min, max) {
  return Number.isInteger(value) && value >= min && value <= max;
}

export function isKey(value) {
  return typeof value === 'string' && value.length > 0 && value.length <= LIMITS.keyLength;
}

// A value that may cross the room: the scalar kinds every client reads back the same way.
export function isScalar(value) {
  switch (typeof value) {
    case 'boolean':
      return true;
    case 'number':
      return Number.isFinite(value);
    case 'string':
      return value.length <= LIMITS.stringLength;
    default:
      return false;
  }
}

export function isScalarList(value, maxItems) {
  return Array.isArray(value) && value.length <= maxItems && value.every(isScalar);
}

export function isNumberList(value, length) {
  return Array.isArray(value) && value.length === length && value.every((n) => typeof n === 'number' && Number.isFinite(n));
}

export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) && !(value instanceof Uint8Array);
}

// Printable text of at most `max` characters, or `fallback` when there is none.
export function cleanText(value, max, fallback) {
  if (typeof value !== 'string') return fallback;
  const text = value.replace(/[\u0000-\u001f\u007f]/g, '').trim().slice(0, max);
  return text.length > 0 ? text : fallback;
}
