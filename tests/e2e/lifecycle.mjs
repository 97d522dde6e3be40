// How the real vorla ends: killed, it takes its language-model server with it; a quit
// signal ends it the orderly way, with every thread of its own joined, even in the middle
// of a download; without a system tray its main window is the way in.
// usage: node lifecycle.mjs <vorla> <fake llama-server> <make_test_models> <shared folder>
//            <artefacts folder>
import assert from 'node:assert/strict';
import {chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, truncateSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:http';
import {join} from 'node:path';

import {modelInstaller} from './dictation_setup.mjs';
import {
  check,
  connectToPages,
  Desktop,
  invoke,
  pagesByLabel,
  reportChecks,
  waitFor,
} from './harness.mjs';

const [vorla, fakeLlama, makeTestModels, shared, artefacts] = process.argv.slice(2);
if (!artefacts || !existsSync(vorla) || !existsSync(fakeLlama))
  throw new Error('usage: node lifecycle.mjs <vorla> <fake llama-server> <make_test_models> <shared> <artefacts>');

// The catalogue's language model and the runtime's place, as the program looks for them.
const LANGUAGE_MODEL = {file: 'Qwen3-4B-Instruct-2507-Q4_K_M.gguf', size: 2497281120};
const LLAMA_RELEASE = 'b10909';

// vorla with the local language model: the speech models, the fake llama-server as the
// installed runtime, and its behaviour file padded (sparsely) to the model's size.
async function startWithLanguageModel(logName) {
  let records;
  const desktop = await Desktop.start({
    vorla,
    artefacts,
    logName,
    settings: {onboarded: true, model: 'small', formatter: 'local', play_sounds: false},
    prepare: async (dataDir) => {
      await modelInstaller(makeTestModels, shared)(dataDir);
      const runtime = join(dataDir, 'llama', LLAMA_RELEASE);
      mkdirSync(runtime, {recursive: true});
      copyFileSync(fakeLlama, join(runtime, 'llama-server'));
      chmodSync(join(runtime, 'llama-server'), 0o755);
      records = join(dataDir, 'llama-records');
      mkdirSync(records);
      const model = join(dataDir, 'models', LANGUAGE_MODEL.file);
      writeFileSync(model, JSON.stringify({record_dir: records, lifetime_ms: 120000}));
      truncateSync(model, LANGUAGE_MODEL.size);
    },
  });
  try {
    const launch = join(records, 'launch.json');
    const server = await waitFor(
        () => existsSync(launch) && JSON.parse(readFileSync(launch, 'utf8')).pid,
        'the language-model server to start', 60000);
    await waitUntilIdle(desktop);
    return {desktop, server};
  } catch (error) {
    desktop.stop();
    throw error;
  }
}

// Idle once the server has answered the warm-up and sits in the state.
async function waitUntilIdle(desktop) {
  const browser = await connectToPages(desktop);
  try {
    const pages = await pagesByLabel(browser);
    await waitFor(async () => {
      const reply = await invoke(pages.main, 'get_status');
      return reply.ok && reply.value.status.kind === 'idle';
    }, 'the setup to end', 60000);
  } finally {
    await browser.close().catch(() => {});
  }
}

function vorlaLog(logName) {
  return readFileSync(join(artefacts, logName), 'utf8');
}

// A process that has ended, whether or not someone has reaped it yet.
function hasEnded(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

// The quit's steps, in the order the log must show them: the update work, the runners,
// then the server (when one ran); and no thread of vorla's own left running.
function assertQuitOrder(log, server) {
  const steps = ['stopped vorla-update', 'stopped vorla-updates', 'stopped vorla-setup',
                 'stopped vorla-pipeline', 'stopped vorla-timers',
                 ...(server ? [`stopped the language-model server (process ${server})`] : []),
                 'Vorla ended'];
  let previous = -1;
  for (const step of steps) {
    const at = log.indexOf(step);
    assert.ok(at > previous, `"${step}" comes in its turn in the log`);
    previous = at;
  }
  assert.doesNotMatch(log, /threads still running/);
}

// The log once vorla has written its last line.
function finalLog(logName) {
  return waitFor(() => {
    const text = vorlaLog(logName);
    return text.includes('Vorla ended') && text;
  }, 'the last log line', 5000);
}

// A model host on this machine that answers every request with the head of a big file and
// then sends nothing more. It counts the requests and ends them all when closed.
async function startStallingModelHost() {
  const responses = new Set();
  const server = createServer((request, response) => {
    response.writeHead(200, {'Content-Length': String(1 << 30)});
    response.flushHeaders();
    responses.add(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    requests: () => responses.size,
    close: () => {
      for (const response of responses)
        response.destroy();
      server.close();
    },
  };
}

function exitWithin(desktop, ms) {
  return Promise.race([
    desktop.exited,
    new Promise((_, reject) => setTimeout(() => reject(new Error('vorla did not end')), ms)),
  ]);
}

await check('killed with SIGKILL, vorla takes its language-model server along within a second', async () => {
  const {desktop, server} = await startWithLanguageModel('vorla-sigkill.log');
  try {
    assert.equal(hasEnded(server), false);
    desktop.vorla.kill('SIGKILL');
    await exitWithin(desktop, 5000);
    await waitFor(() => hasEnded(server), 'the server to end', 1000, 10);
  } finally {
    desktop.stop();
  }
});

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  await check(`${signal} ends vorla the orderly way with exit code 0`, async () => {
    const logName = `vorla-${signal.toLowerCase()}.log`;
    const {desktop, server} = await startWithLanguageModel(logName);
    try {
      desktop.vorla.kill(signal);
      assert.deepEqual(await exitWithin(desktop, 20000), {code: 0, signal: null});
      assert.ok(hasEnded(server), 'the server has ended');
      const log = await finalLog(logName);
      assert.match(log, /event loop ended with code 0/);
      assert.match(log, new RegExp(`stopped the language-model server \\(process ${server}\\)`));
      assertQuitOrder(log, server);
    } finally {
      desktop.stop();
    }
  });
}

await check('a quit signal in the middle of a model download ends vorla within seconds', async () => {
  const host = await startStallingModelHost();
  const logName = 'vorla-quit-downloading.log';
  const desktop = await Desktop.start({
    vorla,
    artefacts,
    logName,
    settings: {onboarded: true, play_sounds: false},
    env: {VORLA_MODEL_HOST: host.url},
  });
  try {
    await waitFor(() => host.requests() > 0, 'the model download to begin', 60000);
    desktop.vorla.kill('SIGTERM');
    // The download would otherwise wait a minute for data before it gave up.
    assert.deepEqual(await exitWithin(desktop, 10000), {code: 0, signal: null});
    assertQuitOrder(await finalLog(logName), null);
  } finally {
    desktop.stop();
    host.close();
  }
});

await check('on a bare X server without a tray the main window opens at every start', async () => {
  const desktop = await Desktop.start(
      {vorla, artefacts, session: 'bare', settings: {onboarded: true}, logName: 'vorla-bare.log'});
  try {
    await waitFor(() => desktop.mainWindow(), 'the main window', 30000);
    assert.equal(await desktop.trayIcon(), undefined);
    assert.match(vorlaLog('vorla-bare.log'), / warning .*no system tray/);
    desktop.vorla.kill('SIGTERM');
    assert.deepEqual(await exitWithin(desktop, 20000), {code: 0, signal: null});
  } finally {
    desktop.stop();
  }
});

await check('without a tray, closing the main window quits vorla with exit code 0', async () => {
  const desktop = await Desktop.start({
    vorla,
    artefacts,
    session: 'no-tray',
    settings: {onboarded: true},
    logName: 'vorla-no-tray.log',
  });
  try {
    const main = await waitFor(() => desktop.mainWindow(), 'the main window', 30000);
    await desktop.x('xdotool', 'windowactivate', '--sync', main.id);
    await desktop.x('xdotool', 'key', '--clearmodifiers', 'alt+F4');
    assert.deepEqual(await exitWithin(desktop, 20000), {code: 0, signal: null});
    assert.match(vorlaLog('vorla-no-tray.log'), /exiting with code 0/);
  } finally {
    desktop.stop();
  }
});

reportChecks();
