// The hosting page of Skyvane's browser build: loads the game with a progress bar, points it at the servers
// that host the page, and runs the login with oidc-client-ts against the identity provider, handing the tokens
// and the profile to the game through the identity holder's page operations (and back for log-out).
//
// The page's settings come from config/page.json beside it, when the server has one:
//   { "identity": { "authority": "http://127.0.0.1:8710", "clientId": "skyvane-web" },
//     "platformUrl": "http://127.0.0.1:8720", "roomServerUrl": "ws://127.0.0.1:2567", "args": ["--fps", "60"] }
// Without it the identity provider is the local one on port 8710 and the gaming platform is the server that
// serves this page.
(function () {
  "use strict";

  const RESOURCE = "urn:skyvane:platform";
  const SCOPE = "openid email profile offline_access game";
  const TARGET = "SSOHelper";

  const loading = document.getElementById("loading");
  const fill = document.getElementById("loading-fill");
  const label = document.getElementById("loading-text");
  const canvas = document.getElementById("canvas");

  function progress(fraction, text) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    fill.style.width = percent + "%";
    loading.setAttribute("aria-valuenow", String(percent));
    if (text) label.textContent = text;
  }

  function fail(text) {
    loading.classList.add("failed");
    label.textContent = text;
  }

  // ---- messages to the game ------------------------------------------------------------------------------

  let runtimeReady = false;
  const waiting = [];

  function send(operation, argument) {
    if (!runtimeReady) {
      waiting.push([operation, argument]);
      return;
    }
    Module.ccall("skyvane_page_message", null, ["string", "string", "string"], [TARGET, operation, argument || ""]);
  }

  // ---- login -------------------------------------------------------------------------------------------------

  let manager = null;
  let identity = null;
  let apiToken = null;

  function decodeJwt(token) {
    try {
      const part = token.split(".")[1].replace(/-/g, "+").replace(/_/g, "/");
      const text = decodeURIComponent(Array.prototype.map.call(atob(part),
        (c) => "%" + ("00" + c.charCodeAt(0).toString(16)).slice(-2)).join(""));
      return JSON.parse(text);
    } catch (e) {
      return null;
    }
  }

  function username(user) {
    const p = user.profile || {};
    return p.preferred_username || p.username || p.name || p.sub || "";
  }

  // The identity holder's record of the login: the gaming platform's token and what the page knows of it.
  function authData(user) {
    const parsed = Object.assign({}, decodeJwt(apiToken) || {}, { username: username(user) });
    const idParsed = Object.assign({}, decodeJwt(user.id_token) || {}, { username: username(user) });
    return JSON.stringify({
      authenticated: true,
      responseMode: "query",
      responseType: "code",
      flow: "standard",
      pkceMethod: "S256",
      authServerUrl: identity.authority,
      clientId: identity.clientId,
      token: apiToken,
      tokenParsed: parsed,
      idToken: user.id_token,
      idTokenParsed: idParsed,
      subject: (user.profile && user.profile.sub) || "",
    });
  }

  function profileData(user) {
    const p = user.profile || {};
    const attributes = {};
    if (p.picture) attributes.avatar_url = [p.picture];
    return JSON.stringify({
      id: p.sub || "",
      username: username(user),
      firstName: p.given_name || "",
      lastName: p.family_name || "",
      email: p.email || "",
      emailVerified: !!p.email_verified,
      attributes,
    });
  }

  // The platform's token comes from the refresh token with the platform named as the resource; the token the
  // sign-in gave is for the provider's user information only.
  async function fetchApiToken(user) {
    if (!user.refresh_token) throw new Error("the sign-in gave no refresh token");
    const endpoint = await manager.metadataService.getTokenEndpoint();
    const body = new URLSearchParams({
      grant_type: "refresh_token",
      refresh_token: user.refresh_token,
      client_id: identity.clientId,
      resource: RESOURCE,
    });
    const response = await fetch(endpoint, { method: "POST", body });
    const answer = await response.json().catch(() => ({}));
    if (!response.ok || !answer.access_token) throw new Error(answer.error || ("HTTP " + response.status));
    apiToken = answer.access_token;
    // The provider rotates refresh tokens: the stored login keeps the new one.
    if (answer.refresh_token) {
      user.refresh_token = answer.refresh_token;
      await manager.storeUser(user);
    }
    return apiToken;
  }

  async function startLogin() {
    const params = new URLSearchParams(location.search);
    let user = null;
    try {
      if (params.has("code") && params.has("state")) {
        user = await manager.signinRedirectCallback();
        // The one-time code stays out of the history and of any link the player copies.
        history.replaceState(null, "", location.pathname);
      } else if (params.has("error")) {
        console.warn("skyvane: the sign-in did not complete: " + params.get("error"));
        history.replaceState(null, "", location.pathname);
      } else {
        user = await manager.getUser();
      }
      if (user) await fetchApiToken(user);
    } catch (e) {
      console.warn("skyvane: the login could not be restored: " + e.message);
      await manager.removeUser().catch(() => {});
      user = null;
    }
    if (user && apiToken) {
      send("ReadInformation", authData(user));
      send("ReadProfileCallback", profileData(user));
    } else {
      send("ReadInformation", JSON.stringify({ authenticated: false }));
    }
  }

  async function renew() {
    const user = await manager.getUser();
    if (!user) {
      send("UpdateAuthDataFallback", "not signed in");
      return;
    }
    try {
      await fetchApiToken(user);
      send("UpdateAuthDataCallback", authData(user));
    } catch (e) {
      send("UpdateAuthDataFallback", "the token could not be renewed: " + e.message);
    }
  }

  // The functions the game's identity holder calls (its outgoing operations).
  const pageOperations = {
    Login() {
      manager.signinRedirect({ prompt: "consent", extraQueryParams: { resource: RESOURCE } })
        .catch((e) => console.warn("skyvane: the sign-in could not start: " + e.message));
    },
    LoginWithKestrix() { pageOperations.Login(); },
    LogOutFunction() {
      (async () => {
        const user = await manager.getUser();
        apiToken = null;
        await manager.revokeTokens(["refresh_token"]).catch(() => {});
        await manager.removeUser();
        send("ReadInformation", JSON.stringify({ authenticated: false }));
        // The provider's own session ends too, so the next sign-in asks for the password again.
        if (user && user.id_token) await manager.signoutRedirect({ id_token_hint: user.id_token });
      })().catch((e) => console.warn("skyvane: the log-out did not complete: " + e.message));
    },
    RestoreTokens() { renew(); },
    RefreshAuthData() { renew(); },
    LoadProfile() {
      manager.getUser().then((user) => {
        if (user) send("ReadProfileCallback", profileData(user));
        else send("ReadProfileFallback", "not signed in");
      });
    },
    LoadUserInfo() {
      manager.getUser().then((user) => {
        if (user) send("ReadUserInfoCallback", JSON.stringify(user.profile || {}));
        else send("ReadUserInfoFallback", "not signed in");
      });
    },
  };

  // ---- the game ----------------------------------------------------------------------------------------------

  function pageUrl(relative) { return new URL(relative, location.href).href; }

  async function readConfig() {
    try {
      const response = await fetch("config/page.json", { cache: "no-store" });
      if (response.ok) return await response.json();
    } catch (e) {
      // No settings: the defaults below.
    }
    return {};
  }

  function startGame(config) {
    // The gaming platform's origin: the game adds its own paths (/api/...).
    const platformUrl = config.platformUrl || location.origin;
    window.Module = {
      canvas,
      arguments: Array.isArray(config.args) ? config.args.map(String) : [],
      skyvanePage: pageOperations,
      preRun: [function () {
        Module.ENV.SKYVANE_PLATFORM_URL = platformUrl;
        Module.ENV.SKYVANE_CONTENT_CATALOGUE = pageUrl("bundles/catalog.json");
        if (config.roomServerUrl) Module.ENV.SKYVANE_ROOM_SERVER_URL = config.roomServerUrl;
      }],
      setStatus(text) {
        const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || "");
        if (m) progress(0.05 + 0.9 * Number(m[1]) / Math.max(1, Number(m[2])), "Loading " +
          Math.round(Number(m[1]) / 1048576) + " of " + Math.round(Number(m[2]) / 1048576) + " MB");
      },
      onRuntimeInitialized() {
        runtimeReady = true;
        progress(1, "Starting");
        for (const [operation, argument] of waiting.splice(0)) send(operation, argument);
      },
      onGameReady() {
        loading.classList.add("done");
        canvas.focus();
      },
      onAbort(what) { fail("The game stopped: " + what); },
    };
    const script = document.createElement("script");
    script.src = "skyvane-web.js";
    script.onerror = () => fail("The game could not be downloaded.");
    document.body.appendChild(script);
  }

  async function main() {
    progress(0.02, "Loading");
    const config = await readConfig();
    identity = {
      authority: (config.identity && config.identity.authority) || "http://127.0.0.1:8710",
      clientId: (config.identity && config.identity.clientId) || "skyvane-web",
    };
    const here = location.origin + location.pathname;
    manager = new oidc.UserManager({
      authority: identity.authority,
      client_id: identity.clientId,
      redirect_uri: here,
      post_logout_redirect_uri: here,
      response_type: "code",
      scope: SCOPE,
      loadUserInfo: true,
      automaticSilentRenew: false,
      userStore: new oidc.WebStorageStateStore({ store: window.localStorage }),
    });
    startGame(config);
    await startLogin();
  }

  window.addEventListener("error", (e) => { if (!runtimeReady) fail("The game could not start: " + e.message); });
  main();
})();
