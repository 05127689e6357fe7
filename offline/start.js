"use strict";
// A resolved connect needs no handling: the window then loads the web app.
(() => {
  const body = document.body;
  const say = document.getElementById("say");
  const retry = document.getElementById("retry");

  async function connect() {
    body.classList.remove("waiting");
    retry.hidden = true;
    say.textContent = "Aftrap… we maken verbinding.";
    try {
      await window.__VELOMIR__.invoke("connect");
    } catch {
      body.classList.add("waiting");
      say.textContent =
        "Buitenspel! VeloMir is nu niet bereikbaar. Check je internet en probeer het opnieuw.";
      retry.hidden = false;
      retry.focus();
    }
  }

  retry.addEventListener("click", () => connect());
  connect();
})();
