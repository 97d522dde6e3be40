// A stand-in page until the real interface is built: it shows the status and the hotkey
// error, and in the overlay window a pill while a dictation is under way.
"use strict";

const DICTATING = new Set(["recording", "transcribing", "formatting", "pasting"]);
const LABELS = {
  loading: "Laster talemodell",
  idle: "Klar",
  paused: "Pause",
  recording: "Lytter",
  transcribing: "Transkriberer",
  formatting: "Formaterer",
  pasting: "Limer inn",
};

function statusText(status) {
  if (status.kind === "error") return status.message;
  if (status.kind === "downloading") return `Laster ned ${status.file}, ${Math.round((status.progress ?? 0) * 100)} %`;
  return LABELS[status.kind] ?? status.kind;
}

function connectBridge() {
  return new Promise((resolve) => {
    new QWebChannel(qt.webChannelTransport, (channel) => resolve(channel.objects.bridge));
  });
}

function makeApi(bridge) {
  let lastId = 0;
  const pending = new Map();
  const listeners = new Map();
  bridge.reply.connect((id, ok, json) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const value = json === "" ? null : JSON.parse(json);
    ok ? call.resolve(value) : call.reject(value);
  });
  bridge.event.connect((name, payload) => {
    const value = payload === "" ? null : JSON.parse(payload);
    for (const callback of listeners.get(name) ?? []) callback(value);
  });
  return {
    label: bridge.label,
    invoke(name, args = {}) {
      return new Promise((resolve, reject) => {
        const id = String(++lastId);
        pending.set(id, { resolve, reject });
        bridge.call(id, name, JSON.stringify(args));
      });
    },
    listen(name, callback) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(callback);
      return () => listeners.get(name).delete(callback);
    },
  };
}

function showStatus(status) {
  document.getElementById("status").textContent = statusText(status);
  const pill = document.getElementById("pill");
  document.getElementById("pill-text").textContent = statusText(status);
  pill.hidden = !(document.body.classList.contains("overlay") && DICTATING.has(status.kind));
}

function showHotkeyError(text) {
  const element = document.getElementById("hotkey-error");
  element.textContent = text ?? "";
  element.hidden = !text;
}

// The state may not exist yet right after start-up: ask again for a while.
async function loadStatus(api) {
  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      const reply = await api.invoke("get_status");
      showStatus(reply.status);
      showHotkeyError(reply.hotkey_error);
      return;
    } catch (error) {
      if (Date.now() > deadline) {
        document.getElementById("status").textContent = String(error);
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }
}

connectBridge().then((bridge) => {
  const api = makeApi(bridge);
  window.vorla = api;
  const overlay = api.label === "overlay";
  document.body.classList.toggle("overlay", overlay);
  document.getElementById("main").hidden = overlay;
  api.listen("status", showStatus);
  loadStatus(api);
});
