"use strict";
// A resolved connect needs no handling: the window then loads the web app.
(() => {
  const body = document.body;
  const say = document.getElementById("say");
  const retry = document.getElementById("retry");
  const trying = document.getElementById("trying");

  const CONNECTING = "Aftrap… we maken verbinding.";
  const UNREACHABLE =
    "Buitenspel! VeloMir is nu niet bereikbaar. Check je internet en probeer het opnieuw.";
  const UNTRUSTED =
    "Buitenspel! De server van VeloMir is niet te vertrouwen: het certificaat klopt niet. " +
    "Neem contact op met je beheerder.";
  const WILL_TRY_AGAIN = "We proberen het zo vanzelf opnieuw.";
  const TRYING_AGAIN = "We proberen het opnieuw…";
  const STOPPED = "De pagina is gestopt. Kies Opnieuw proberen om hem opnieuw te laden.";
  // connect's answer for a certificate the system doesn't trust: no outage, and no
  // advice to check the internet. Any other failure is an outage.
  const UNTRUSTED_CERTIFICATE = "untrusted certificate";
  // Seconds before the page tries again by itself, doubling after each failure.
  const FIRST_PAUSE = 2;
  const LONGEST_PAUSE = 60;

  // When a page of the web app failed to load, the window opens this page with that
  // page's address after "#failed=": the retry reconnects and then goes back there.
  // After its web engine ended, the window opens it with the page it showed after
  // "#resume=": it reconnects at once and goes back there. When that page kept ending
  // its engine, it comes after "#paused=", and the retry goes back there.
  function addressAfter(prefix) {
    if (!location.hash.startsWith(prefix)) return "";
    try {
      return decodeURIComponent(location.hash.slice(prefix.length));
    } catch {
      return "";  // not an address the window wrote: reconnect to the web app
    }
  }
  const failed = addressAfter("#failed=") || addressAfter("#resume=") || addressAfter("#paused=");

  let calling = false;  // one connect call at a time: a press during one waits for it
  let timer = 0;        // the page's next attempt of its own, when one is due
  let pause = FIRST_PAUSE;
  let networkBack = false;  // the network came back while a call was on its way

  // Unchanged text is not set again, so the live region doesn't repeat it.
  function show(text) {
    if (say.textContent !== text) say.textContent = text;
  }

  function unreachable(error) {
    const before = body.classList.contains("waiting") && !retry.hidden;
    body.classList.add("waiting");
    show(error === UNTRUSTED_CERTIFICATE ? UNTRUSTED : UNREACHABLE);
    retry.hidden = false;
    if (!before) retry.focus();  // the page's own attempts don't move the focus
  }

  // The page stopped, not the server: no outage, and the user decides when to load it.
  function stopped() {
    body.classList.add("waiting");
    show(STOPPED);
    retry.hidden = false;
    retry.focus();
  }

  function connecting() {
    body.classList.remove("waiting");
    retry.hidden = true;
    show(CONNECTING);
    trying.textContent = "";
  }

  // The next attempt of the page's own: at once when the network came back meanwhile,
  // else after the pause, which then doubles up to a minute.
  function later() {
    const seconds = networkBack ? 0 : pause;
    networkBack = false;
    if (seconds > 0) pause = Math.min(pause * 2, LONGEST_PAUSE);
    trying.textContent = WILL_TRY_AGAIN;
    timer = setTimeout(tryAgain, seconds * 1000);
  }

  async function call() {
    calling = true;
    clearTimeout(timer);
    timer = 0;
    try {
      await window.__VELOMIR__.invoke("connect", failed ? { resume: failed } : undefined);
      calling = false;
    } catch (error) {
      calling = false;
      unreachable(error);
      later();
    }
  }

  // Quietly: the failure stays on the page, and so does the button.
  function tryAgain() {
    timer = 0;
    trying.textContent = TRYING_AGAIN;
    call();
  }

  // The user's retry, and the first attempt.
  function connect() {
    connecting();
    if (!calling) call();
  }

  retry.addEventListener("click", () => connect());
  // The engine reports the desktop's network monitor: a network that comes back brings a
  // due attempt forward, with short pauses again. The paused page still waits for the user.
  window.addEventListener("online", () => {
    pause = FIRST_PAUSE;
    if (calling) {
      networkBack = true;
    } else if (timer) {
      clearTimeout(timer);
      tryAgain();
    }
  });

  // After repeated crashes of the web engine the window opens this page waiting, so the
  // user decides when to try again. After a failed load the page waits as well, but
  // tries again by itself.
  if (location.hash === "#paused" || location.hash.startsWith("#paused=")) {
    stopped();
  } else if (location.hash.startsWith("#failed=")) {
    unreachable();
    later();
  } else {
    connect();
  }
})();
