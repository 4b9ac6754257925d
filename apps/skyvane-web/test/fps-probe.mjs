// Scratch: measures the run's frame rate in headless Chromium under different flags.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { chromium } from 'playwright-core';
const [,, port, seconds, ...flags] = process.argv;
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', ...flags] });
const page = await (await browser.newContext({ viewport: { width: Number(process.env.W || 960), height: Number(process.env.H || 540) } })).newPage();
const log = [];
page.on('console', (m) => { if (/GL renderer|error/i.test(m.text())) log.push(m.type() + ': ' + m.text()); });
await page.goto(`http://127.0.0.1:${port}/play/index.html`);
const st = () => page.evaluate(() => (window.Module && Module.calledRun) ? JSON.parse(Module.ccall('skyvane_status', 'string', [], [])) : null);
for (let i = 0; i < 600; i++) { const s = await st(); if (s && s.isGameStarted && !s.isGameOver && s.scene !== 'Main Menu') break; await page.waitForTimeout(250); }
const samples = [];
for (let i = 0; i < Number(seconds); i++) { await page.waitForTimeout(1000); const s = await st(); samples.push(s.measuredFps.toFixed(1) + (s.isGameOver ? 'X' : '') + '/' + s.render.drawCalls + 'd' + Math.round(s.render.triangles/1000) + 'kt'); }
console.log(flags.join(' ') || '(default)', 'fps:', samples.join(' '));
console.log(log.join('\n'));
await browser.close();
