// Scratch: a CPU profile of the page's main thread during a run.
import fs from 'node:fs';
import { chromium } from 'playwright-core';
const [,, port] = process.argv;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
const page = await (await browser.newContext({ viewport: { width: 960, height: 540 } })).newPage();
await page.goto(`http://127.0.0.1:${port}/play/index.html`);
const st = () => page.evaluate(() => (window.Module && Module.calledRun) ? JSON.parse(Module.ccall('skyvane_status', 'string', [], [])) : null);
for (let i = 0; i < 600; i++) { const s = await st(); if (s && s.isGameStarted && !s.isGameOver && s.scene !== 'Main Menu') break; await page.waitForTimeout(250); }
await page.waitForTimeout(3000);
const cdp = await page.context().newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
await cdp.send('Profiler.start');
await page.waitForTimeout(8000);
const { profile } = await cdp.send('Profiler.stop');
const self = new Map(); const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const counts = new Map(); for (const s of profile.samples) counts.set(s, (counts.get(s) || 0) + 1);
let total = 0;
for (const [id, c] of counts) { const n = byId.get(id); const k = n.callFrame.functionName || n.callFrame.url || '(anon)'; self.set(k, (self.get(k) || 0) + c); total += c; }
const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 40);
for (const [k, c] of top) console.log((100 * c / total).toFixed(1).padStart(5) + '%  ' + k.slice(0, 140));
// inclusive for a few
const parent = new Map(); for (const n of profile.nodes) for (const c of (n.children || [])) parent.set(c, n.id);
const incl = new Map();
for (const [id, c] of counts) { const seen = new Set(); let x = id; while (x !== undefined) { const k = byId.get(x).callFrame.functionName; if (!seen.has(k)) { incl.set(k, (incl.get(k) || 0) + c); seen.add(k); } x = parent.get(x); } }
console.log('--- inclusive');
for (const [k, c] of [...incl.entries()].sort((a, b) => b[1] - a[1]).slice(0, 60)) console.log((100 * c / total).toFixed(1).padStart(5) + '%  ' + k.slice(0, 140));
await browser.close();
