// The page side of the browser's preferences store (IndexedDbPrefsBackend): opens the "skyvane" database and
// reads the "prefs" store whole before the game's main runs, then writes the changes the game queues, one
// transaction per script turn, and whatever is still queued when the page is hidden or closed. (Emscripten
// 3.1.6's JavaScript optimiser reads this file: no destructuring, no optional chaining.)
(function () {
  const DB_NAME = "skyvane";
  const STORE = "prefs";
  const prefs = {
    available: false,
    snapshot: {},
    db: null,
    pending: new Map(),
    clearFirst: false,
    scheduled: false,
    queue(key, value) {
      this.pending.set(key, value);
      this.schedule();
    },
    clearAll() {
      this.pending.clear();
      this.clearFirst = true;
      this.schedule();
    },
    schedule() {
      if (this.scheduled) return;
      this.scheduled = true;
      Promise.resolve().then(() => this.flush());
    },
    // Starts one transaction with every queued change; true when there was a database to write to.
    flush() {
      this.scheduled = false;
      if (!this.db) return false;
      if (this.pending.size === 0 && !this.clearFirst) return true;
      let tx;
      try {
        tx = this.db.transaction(STORE, "readwrite", { durability: "strict" });
      } catch (e) {
        console.warn("skyvane: preferences could not be written: " + e);
        return false;
      }
      const store = tx.objectStore(STORE);
      if (this.clearFirst) store.clear();
      this.pending.forEach(function (value, key) {
        if (value === null) store.delete(key);
        else store.put(value, key);
      });
      this.pending.clear();
      this.clearFirst = false;
      tx.onerror = () => console.warn("skyvane: preferences could not be written: " + tx.error);
      return true;
    },
  };
  Module["skyvanePrefs"] = prefs;

  Module["preRun"] = Module["preRun"] || [];
  Module["preRun"].push(function () {
    if (typeof indexedDB === "undefined") return;
    addRunDependency("skyvane-prefs");
    let request;
    try {
      request = indexedDB.open(DB_NAME, 1);
    } catch (e) {
      removeRunDependency("skyvane-prefs");
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onerror = () => removeRunDependency("skyvane-prefs");
    request.onblocked = () => removeRunDependency("skyvane-prefs");
    request.onsuccess = () => {
      const db = request.result;
      const snapshot = {};
      let cursorRequest;
      try {
        cursorRequest = db.transaction(STORE, "readonly").objectStore(STORE).openCursor();
      } catch (e) {
        removeRunDependency("skyvane-prefs");
        return;
      }
      cursorRequest.onsuccess = () => {
        const cursor = cursorRequest.result;
        if (cursor) {
          if (typeof cursor.key === "string") snapshot[cursor.key] = cursor.value;
          cursor.continue();
          return;
        }
        prefs.db = db;
        prefs.snapshot = snapshot;
        prefs.available = true;
        removeRunDependency("skyvane-prefs");
      };
      cursorRequest.onerror = () => removeRunDependency("skyvane-prefs");
    };
    // Stored data is not evicted under storage pressure when the browser grants it.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    const flushNow = () => prefs.flush();
    addEventListener("pagehide", flushNow);
    addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") flushNow(); });
  });
})();
