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

  async function connect() {
    body.classList.remove("waiting");
    retry.hidden = true;
    say.textContent = "Aftrap… we maken verbinding.";
    try {
      await window.__VELOMIR__.invoke("connect");
    } catch {
      unreachable();
    }
  }

  retry.addEventListener("click", () => connect());
  // After repeated crashes of the web engine the window opens this page paused, so
  // the user decides when to try again.
  if (location.hash === "#paused") unreachable();
  else connect();
})();
