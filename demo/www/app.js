// Demo web app: calls every native command through the bridge that the VeloMir app
// puts into its pages, and shows each answer or rejection.
'use strict';

const $ = (id) => document.getElementById(id);

function describe(value) {
  return typeof value === 'string' ? value : JSON.stringify(value);
}

function show(output, state, text) {
  output.className = 'result ' + state;
  output.textContent = text;
}

function logCall(command, state, text) {
  const entry = document.createElement('li');
  entry.className = state;
  entry.textContent = new Date().toLocaleTimeString('nl-NL') + '  ' + command + ' → ' + text;
  $('call-log').prepend(entry);
}

// Calls `command` and writes the outcome into `output` and the call log.
async function call(command, args, output) {
  const bridge = window.__VELOMIR__;
  if (!bridge) {
    show(output, 'error', 'Geen brug: open deze pagina in de VeloMir-app.');
    return;
  }
  show(output, 'pending', 'wachten op ' + command + '…');
  try {
    const answer = await bridge.invoke(command, args);
    const text = 'antwoord: ' + describe(answer === undefined ? null : answer);
    show(output, 'ok', text);
    logCall(command, 'ok', text);
  } catch (error) {
    const text = 'geweigerd: ' + describe(error);
    show(output, 'error', text);
    logCall(command, 'error', text);
  }
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The issuer link points at the sign-in server named by this server's configuration.
async function fillIssuerLink() {
  const link = $('link-issuer');
  try {
    const response = await fetch(new URL('../api/config', location.href));
    const config = await response.json();
    const issuer = config && config.oidc && config.oidc.issuer;
    if (typeof issuer !== 'string') throw new Error('no issuer');
    link.href = new URL(issuer).origin + '/';
    link.textContent = 'Inlogserver ' + new URL(issuer).host + ' (issuer)';
  } catch (_) {
    link.removeAttribute('href');
    link.textContent = 'Inlogserver (deze server noemt er geen)';
  }
}

function init() {
  const bridgeState = $('bridge-state');
  if (window.__VELOMIR__) {
    bridgeState.textContent = 'draait in VeloMir';
    bridgeState.classList.add('ok');
  } else {
    bridgeState.textContent = 'geen VeloMir-brug';
  }

  $('enable-button').addEventListener('click', () => {
    call('enable_notifications', undefined, $('enable-result'));
  });

  $('notify-form').addEventListener('submit', async (event) => {
    event.preventDefault();
    const output = $('notify-result');
    if ($('notify-delay').checked) {
      show(output, 'pending', 'versturen over 5 seconden: ga nu naar een ander venster');
      await sleep(5000);
    }
    call('notify', { title: $('notify-title-input').value, body: $('notify-body-input').value },
         output);
  });

  $('print-button').addEventListener('click', () => {
    call('print_page', undefined, $('print-result'));
  });

  $('link-window-open').addEventListener('click', (event) => {
    event.preventDefault();
    window.open('https://example.org/?via=window-open', '_blank');
  });

  fillIssuerLink();
}

init();
