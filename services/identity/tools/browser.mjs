#!/usr/bin/env node
// A scripted "system browser" for tests: the game hands it a URL the way it hands one to xdg-open, and it
// plays the player's part on our pages in headless Chromium (playwright-core drives Debian's chromium).
//
//   node tools/browser.mjs URL
//
// What it does is set by the environment:
//   SKYVANE_BROWSER_ACTION   login (default: fill the sign-in form, allow on the consent page), cancel,
//                            logout (press "Sign out"), open (load the page and stop)
//   SKYVANE_BROWSER_USER, SKYVANE_BROWSER_PASSWORD   what to type on the sign-in page
//   SKYVANE_BROWSER_REPORT   a file that receives one JSON line per run: what happened and when the form went
//   CHROMIUM                 the browser to drive (default: chromium on PATH, else /usr/bin/chromium)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { chromium } from 'playwright-core';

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

const url = process.argv[2];
const action = process.env.SKYVANE_BROWSER_ACTION ?? 'login';
const reportFile = process.env.SKYVANE_BROWSER_REPORT;
const report = { action, url: '', outcome: 'error' };

function writeReport() {
  if (reportFile) fs.appendFileSync(reportFile, `${JSON.stringify(report)}\n`);
}

async function run() {
  if (!url) throw new Error('usage: browser.mjs URL');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'skyvane-browser-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = context.pages()[0] ?? await context.newPage();
    page.setDefaultTimeout(60000);
    await page.goto(url);
    if (action === 'login' || action === 'cancel') {
      await page.waitForSelector('#username');
      if (action === 'cancel') {
        await page.click('#cancel');
      } else {
        await page.fill('#username', process.env.SKYVANE_BROWSER_USER ?? '');
        await page.fill('#password', process.env.SKYVANE_BROWSER_PASSWORD ?? '');
        report.submittedAt = Date.now();
        await page.click('#sign-in');
        // A refused password stays on the sign-in page with its error; otherwise the consent page follows.
        const next = await page.waitForSelector('#error, #allow, #game-done');
        const id = await next.getAttribute('id');
        if (id === 'error') {
          report.outcome = 'refused';
          report.text = await next.innerText();
          return;
        }
        if (id === 'allow') await page.click('#allow');
      }
      await page.waitForSelector('#game-done');
    } else if (action === 'logout') {
      // A browser still signed in at the provider is asked to confirm; one that is not goes straight through.
      const first = await page.waitForSelector('#sign-out, #signed-out');
      if (await first.getAttribute('id') === 'sign-out') await page.click('#sign-out');
      await page.waitForSelector('#signed-out');
    }
    const finalUrl = new URL(page.url());
    // The address the browser ended on carries the one-time code: keep only where it was.
    report.url = `${finalUrl.origin}${finalUrl.pathname}`;
    report.outcome = 'done';
    report.text = await page.innerText('body');
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

run().then(writeReport, (e) => {
  report.error = String(e.message ?? e).split('\n')[0];
  writeReport();
  process.exitCode = 1;
});
