"use strict";
// A resolved connect needs no handling: the window then loads the web app.
(() => {
  const body = document.body;
  const say = document.getElementById("say");
  const retry = document.getElementById("retry");

  function unreachable() {
    body.classList.add("waiting");
    say.textContent =
      "Buitenspel! VeloMir is nu niet bereikbaar. Check je internet en probeer het opnieuw.";
    retry.hidden = false;
    retry.focus();
  }

  // When a page of the web app failed to load, the window opens this page with that
  // page's address after "#failed=": the retry reconnects and then goes back there.
  // After its web engine ended, the window opens it with the page it showed after
  // "#resume=": it reconnects at once and goes back there.
  function addressAfter(prefix) {
    if (!location.hash.startsWith(prefix)) return "";
    try {
      return decodeURIComponent(location.hash.slice(prefix.length));
    } catch {
      return "";  // not an address the window wrote: reconnect to the web app
    }
  }
  const failed = addressAfter("#failed=") || addressAfter("#resume=");

  async function connect() {
    body.classList.remove("waiting");
    retry.hidden = true;
    say.textContent = "Aftrap… we maken verbinding.";
    try {
      await window.__VELOMIR__.invoke("connect", failed ? { resume: failed } : undefined);
    } catch {
      unreachable();
    }
  }

  retry.addEventListener("click", () => connect());
  // After repeated crashes of the web engine, or a failed load, the window opens this
  // page waiting, so the user decides when to try again.
  if (location.hash === "#paused" || location.hash.startsWith("#failed=")) unreachable();
  else connect();
})();
