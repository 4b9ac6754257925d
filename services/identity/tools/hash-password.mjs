#!/usr/bin/env node
// Prints the stored form of a password for accounts.json:  node tools/hash-password.mjs 'the password'
import { hashPassword } from '../lib/passwords.mjs';

const password = process.argv[2];
if (!password) {
  console.error('usage: node tools/hash-password.mjs <password>');
  process.exit(2);
}
console.log(hashPassword(password));
