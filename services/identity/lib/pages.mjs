// The provider's own pages: sign-in, consent, sign-out and errors. Everything they need is inline (no outside
// fonts, scripts or pictures), and the Content-Security-Policy set with them keeps it that way.
import crypto from 'node:crypto';

export function escapeHtml(value) {
  return String(value ?? '').replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  }[c]));
}

const STYLE = `
  body{font-family:"DejaVu Sans",Verdana,sans-serif;background:#0d1b2a;color:#e0e6ed;margin:0;display:flex;
       min-height:100vh;align-items:center;justify-content:center}
  main{background:#1b2a3c;border-radius:12px;padding:28px 32px;width:320px;box-shadow:0 6px 24px rgba(0,0,0,.4)}
  h1{font-size:1.25em;margin:0 0 16px;text-align:center}
  label{display:block;font-size:.85em;margin:12px 0 4px}
  input[type=text],input[type=password]{width:100%;box-sizing:border-box;padding:9px;border-radius:6px;
       border:1px solid #3c5470;background:#0f1e2e;color:#fff;font-size:1em}
  button{width:100%;margin-top:18px;padding:10px;border:0;border-radius:6px;font-size:1em;font-weight:bold;
       background:#2a9df4;color:#fff;cursor:pointer}
  button.secondary{background:#3c5470}
  p{font-size:.9em;line-height:1.4}
  .error{background:#5c1f24;color:#ffd7d9;padding:8px 10px;border-radius:6px;font-size:.9em}
  ul{padding-left:20px;font-size:.9em}`;

// Each page gets its own nonce: the only script a page may run is the one it carries.
export function sendPage(res, status, title, body, script = '') {
  const nonce = crypto.randomBytes(16).toString('base64');
  const html = `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title><style nonce="${nonce}">${STYLE}</style></head>
<body><main>${body}</main>${script ? `<script nonce="${nonce}">${script}</script>` : ''}</body></html>`;
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Cache-Control': 'no-store',
    'Content-Security-Policy': `default-src 'none'; style-src 'nonce-${nonce}'; script-src 'nonce-${nonce}'; `
      + "img-src 'self'; form-action 'self' http://127.0.0.1:*; frame-ancestors 'none'; base-uri 'none'",
    'X-Frame-Options': 'DENY',
    'Referrer-Policy': 'no-referrer',
  });
  res.end(html);
}

export function loginPage(uid, clientName, { error = '', username = '' } = {}) {
  return `<h1>Sign in to ${escapeHtml(clientName)}</h1>
${error ? `<p class="error" id="error">${escapeHtml(error)}</p>` : ''}
<form method="post" action="/interaction/${escapeHtml(uid)}/login" autocomplete="off">
  <label for="username">User name</label>
  <input type="text" id="username" name="username" value="${escapeHtml(username)}" required autofocus>
  <label for="password">Password</label>
  <input type="password" id="password" name="password" required>
  <button type="submit" id="sign-in">Sign in</button>
</form>
<form method="post" action="/interaction/${escapeHtml(uid)}/abort">
  <button type="submit" class="secondary" id="cancel">Cancel</button>
</form>`;
}

export function consentPage(uid, clientName, scopes) {
  const items = scopes.map((s) => `<li>${escapeHtml(s)}</li>`).join('');
  return `<h1>${escapeHtml(clientName)} asks for</h1>
<ul>${items}</ul>
<form method="post" action="/interaction/${escapeHtml(uid)}/confirm">
  <button type="submit" id="allow">Allow</button>
</form>
<form method="post" action="/interaction/${escapeHtml(uid)}/abort">
  <button type="submit" class="secondary" id="deny">Deny</button>
</form>`;
}

// `form` is the provider's own hidden form (it carries the anti-forgery value); the buttons submit it.
export function logoutPage(host, form) {
  return `<h1>Sign out of Skyvane?</h1>
<p>You are signed in at ${escapeHtml(host)}.</p>
${form}
<button type="submit" form="op.logoutForm" name="logout" value="yes" id="sign-out" autofocus>Sign out</button>
<button type="submit" form="op.logoutForm" class="secondary" id="stay">Stay signed in</button>`;
}

export function loggedOutPage() {
  return '<h1>Signed out</h1><p id="signed-out">You can close this window and go back to the game.</p>';
}

export function errorPage(error, description) {
  return `<h1>Sign-in problem</h1><p class="error" id="error">${escapeHtml(error)}${
    description ? `: ${escapeHtml(description)}` : ''}</p>`;
}
