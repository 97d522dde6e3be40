// Proves each part of the Wayland test session (wayland_harness.mjs) without the program:
// wl-copy, wtype, foot, a small portal client (wayland_portal_client.py) and a shell script
// stand in for it. On sway: the clipboard, pasting into the text window, the portal's
// global shortcuts and remote desktop, the tray watcher, the sound server, screenshots, the
// program's user and environment. On weston: that the clipboard and keyboard programs fail,
// and how fast. Prints how long a copy takes to reach the clipboard and a typed Ctrl+V to
// reach the text window, and checks that stop() leaves nothing running.
import {
  chmodSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync
} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {createInterface} from 'node:readline';

import {check, reportChecks, waitFor} from './harness.mjs';
import {WaylandDesktop} from './wayland_harness.mjs';

const [artefacts] = process.argv.slice(2);
if (!artefacts)
  throw new Error('usage: node wayland_harness_selftest.mjs <artefacts folder>');

const AS_ROOT = process.getuid() === 0;
const RUNS = 20;
const PYTHON = '/usr/bin/python3';
const CLIENT = new URL('./wayland_portal_client.py', import.meta.url).pathname;
const TRAY_WATCHER = 'org.kde.StatusNotifierWatcher';

// What the session must take away from the program's environment.
process.env.DISPLAY = ':99';
process.env.QT_QPA_PLATFORM = 'xcb';

function assert(condition, message) {
  if (!condition)
    throw new Error(message);
}

function assertEqual(actual, expected, what) {
  const [a, e] = [JSON.stringify(actual), JSON.stringify(expected)];
  assert(a === e, `${what}: expected ${e}, got ${a}`);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function describe(times) {
  const [middle, most] = [median(times), Math.max(...times)].map((ms) => ms.toFixed(1));
  return `median ${middle} ms, max ${most} ms over ${times.length} runs`;
}

// The error that `promise` fails with; fails itself when `promise` does not.
async function failure(promise, what) {
  try {
    await promise;
  } catch (error) {
    return error.message;
  }
  throw new Error(`${what} succeeded`);
}

// The processes that still run in the session: those whose environment names its runtime
// folder.
function sessionProcesses(runtimeDir) {
  const marker = Buffer.from(`XDG_RUNTIME_DIR=${runtimeDir}\0`);
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      if (readFileSync(`/proc/${pid}/environ`).includes(marker)) {
        const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ').trim();
        found.push(`${pid} ${command}`);
      }
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return found;
}

async function stopAndCheck(desktop, name) {
  const {runtimeDir, root} = desktop;
  assert(
      sessionProcesses(runtimeDir).length > 0,
      'the check for left-over processes finds none while the session runs');
  desktop.stop();
  const what = `${name}: stop() ends every process of the session and removes its folder`;
  await check(what, async () => {
    const ended = () => sessionProcesses(runtimeDir).length === 0;
    await waitFor(ended, 'the session\'s processes to end', 5000).catch((error) => {
      throw new Error(`${error.message}: ${sessionProcesses(runtimeDir).join('; ')}`);
    });
    assert(!existsSync(root), `${root} is still there`);
  });
}

// A portal client of the session's user, with its JSON lines gathered in `events`.
function startPortalClient(desktop, ...args) {
  const child = desktop.startInSession(
      PYTHON, [desktop.readableCopy(CLIENT), ...args], {stdio: ['pipe', 'pipe', 'log']});
  const client = {child, events: []};
  createInterface({input: child.stdout}).on('line', (line) => client.events.push(JSON.parse(line)));
  client.ready = async () => {
    const ready = await waitFor(
        () => child.exitCode !== null ? {ended: child.exitCode} :
                                        client.events.find((event) => event.step === 'ready'),
        'the portal client to be ready', 20000);
    if (ready.ended !== undefined)
      throw new Error(`the portal client ended with ${ready.ended}`);
    return ready;
  };
  client.received = (signal, session, shortcut) => waitFor(
      () => client.events.some(
          (event) =>
              event.signal === signal && event.session === session && event.shortcut === shortcut),
      `the client to receive ${signal} for ${shortcut} in ${session}`, 10000);
  client.close = () => {
    child.stdin.end();
    return new Promise(
        (resolve) => child.exitCode !== null ? resolve() : child.once('exit', resolve));
  };
  return client;
}

// The program's stand-in: a script that reports its user and environment and whether it
// reaches the session, and then waits; run with arguments, it answers like a command.
function writeStandIn(folder) {
  const script = join(folder, 'stand-in');
  writeFileSync(script, `#!/bin/sh
if [ $# -gt 0 ]; then
  echo "command $* as $(id -u)"
  exit 7
fi
echo "uid=$(id -u)"
env | sort | sed 's/^/env /'
touch "$VORLA_DATA_DIR/written" && echo data-writable
echo "home-owner=$(stat -c %u "$HOME")"
echo "wl-paste: $(wl-paste --list-types 2>&1)"
echo "sound: $(pactl info 2>&1 | grep 'Default Source')"
echo "bus: $(busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.freedesktop.DBus \\
  /org/freedesktop/DBus org.freedesktop.DBus GetNameOwner s org.freedesktop.portal.Desktop 2>&1)"
echo ready
exec sleep 600
`);
  chmodSync(folder, 0o755);
  chmodSync(script, 0o755);
  return script;
}

async function swaySession() {
  const folder = mkdtempSync(join(tmpdir(), 'vorla-stand-in-'));
  const standIn = writeStandIn(folder);
  let prepared;
  const started = performance.now();
  const desktop = await WaylandDesktop.start({
    vorla: standIn,
    artefacts,
    settings: {language: 'en'},
    prepare: (dataDir) => prepared = dataDir,
    sound: true,
    env: {VORLA_E2E_PROBE: 'yes'},
    logName: 'wayland-selftest-sway.log',
  });
  console.log(`# sway session started in ${(performance.now() - started).toFixed(0)} ms`);
  try {
    await programChecks(desktop, prepared);
    await soundChecks(desktop, folder);
    await clipboardChecks(desktop);
    await portalChecks(desktop);
    await trayChecks(desktop);
    await latencies(desktop);
  } finally {
    await stopAndCheck(desktop, 'sway');
    rmSync(folder, {recursive: true, force: true});
  }
}

async function programChecks(desktop, prepared) {
  const output = await waitFor(() => {
    const text = readFileSync(join(artefacts, 'wayland-selftest-sway.log'), 'utf8');
    // The log of an earlier run may still be there until the stream truncates it.
    return text.includes(`env XDG_RUNTIME_DIR=${desktop.runtimeDir}\n`) &&
        text.includes('\nready\n') && text;
  }, 'the stand-in to report', 20000);
  const env = Object.fromEntries(
      output.split('\n').filter((line) => line.startsWith('env ')).map((line) => {
        const [name, ...value] = line.slice(4).split('=');
        return [name, value.join('=')];
      }));

  await check('the program runs as nobody with the session\'s environment', async () => {
    assert(
        output.includes(`uid=${AS_ROOT ? 65534 : process.getuid()}\n`),
        `wrong user: ${output.slice(0, 80)}`);
    assertEqual(env.WAYLAND_DISPLAY, desktop.waylandDisplay, 'WAYLAND_DISPLAY');
    assertEqual(env.XDG_RUNTIME_DIR, desktop.runtimeDir, 'XDG_RUNTIME_DIR');
    assertEqual(env.DBUS_SESSION_BUS_ADDRESS, desktop.busAddress, 'DBUS_SESSION_BUS_ADDRESS');
    assertEqual(env.VORLA_DATA_DIR, desktop.dataDir, 'VORLA_DATA_DIR');
    assertEqual(
        env.QTWEBENGINE_REMOTE_DEBUGGING, `127.0.0.1:${desktop.debugPort}`,
        'QTWEBENGINE_REMOTE_DEBUGGING');
    assertEqual(env.QTWEBENGINE_DISABLE_SANDBOX, '1', 'QTWEBENGINE_DISABLE_SANDBOX');
    assertEqual(env.SPDLOG_LEVEL, 'debug', 'SPDLOG_LEVEL');
    assertEqual(env.VORLA_LOG_STYLE, 'never', 'VORLA_LOG_STYLE');
    assertEqual(env.HOME, desktop.home, 'HOME');
    assertEqual(env.XDG_CURRENT_DESKTOP, 'sway', 'XDG_CURRENT_DESKTOP');
    assertEqual(env.VORLA_E2E_PROBE, 'yes', 'the extra variable');
    assertEqual(env.DISPLAY, undefined, 'DISPLAY');
    assertEqual(env.QT_QPA_PLATFORM, undefined, 'QT_QPA_PLATFORM');
    assert(
        output.includes(`home-owner=${AS_ROOT ? 65534 : process.getuid()}\n`),
        'HOME is not the program\'s');
  });

  await check('the program may write its data folder, which holds the settings given', async () => {
    assert(output.includes('\ndata-writable\n'), 'the data folder is not writable');
    assertEqual(prepared, desktop.dataDir, 'the folder that prepare was given');
    assertEqual(
        JSON.parse(readFileSync(join(desktop.dataDir, 'settings.json'), 'utf8')), {language: 'en'},
        'settings');
  });

  await check('the program reaches the compositor, the bus and the sound server', async () => {
    const said = (what) => output.split('\n').find((line) => line.startsWith(`${what}: `));
    // With the clipboard empty, wl-paste says so once it has reached the compositor.
    const pasted = said('wl-paste');
    assert(['wl-paste: No selection', 'wl-paste: Nothing is copied'].includes(pasted), pasted);
    assertEqual(said('sound'), 'sound: Default Source: vorla_e2e.monitor', 'what pactl said');
    const bus = said('bus');
    assert(/^bus: s ":1\.\d+"$/.test(bus), bus);
  });

  await check(
      'runVorlaCommand runs the program once more as nobody and gives its answer', async () => {
        const answer = await desktop.runVorlaCommand('press', 'now');
        assertEqual(
            answer, {
              code: 7,
              stdout: `command press now as ${AS_ROOT ? 65534 : process.getuid()}\n`,
              stderr: ''
            },
            'the answer');
      });
}

// A 16-bit mono WAV file of a tone.
function writeTone(file, seconds = 0.5, rate = 16000) {
  const samples = Math.round(seconds * rate);
  const wav = Buffer.alloc(44 + 2 * samples);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + 2 * samples, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(2 * rate, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(2 * samples, 40);
  for (let i = 0; i < samples; ++i)
    wav.writeInt16LE(Math.round(12000 * Math.sin(2 * Math.PI * 440 * i / rate)), 44 + 2 * i);
  writeFileSync(file, wav);
  chmodSync(file, 0o644);
}

async function soundChecks(desktop, folder) {
  // The bytes that are not zero in `seconds` of what the program's user hears; with a
  // short latency, parec has handed on what it recorded when it is stopped.
  const listen = async (seconds) => {
    const record = 'parec --raw --format=s16le --rate=16000 --channels=1 --latency-msec=20';
    const {code, stdout, stderr} = await desktop.runInSession(
        'sh', ['-c', `timeout ${seconds} ${record} | tr -d "\\000" | wc -c`]);
    assertEqual([code, stderr], [0, ''], 'parec');
    return Number(stdout.trim());
  };
  await check(
      'sound: the program\'s user hears what is played into the microphone, and only that',
      async () => {
        const silence = await listen(1);
        assert(silence < 100, `${silence} bytes that are not zero while nothing plays`);
        const tone = join(folder, 'tone.wav');
        writeTone(tone);
        const heard = listen(4);
        const recording = async () =>
            (await desktop.runInSession('pactl', ['list', 'short', 'source-outputs'])).stdout;
        await waitFor(async () => (await recording()).trim(), 'the recording to start', 3000);
        await desktop.playIntoMicrophone(tone);
        const loud = await heard;
        assert(loud > 4000, `only ${loud} bytes that are not zero while the tone plays`);
      });
}

async function clipboardChecks(desktop) {
  await check('sway: the clipboard starts empty', async () => {
    assertEqual(await desktop.clipboardText(), null, 'the clipboard');
  });

  await check('sway: text put on the clipboard as nobody comes back whole', async () => {
    const text = 'Grüße aus Wayland — 3 × ✓';
    await desktop.setClipboard(text);
    assertEqual(await desktop.clipboardText(), text, 'the clipboard');
    const pasted = await desktop.runInSession('wl-paste', ['--no-newline']);
    assertEqual(pasted.stdout, text, 'what the session\'s user pastes');
  });

  const window = await desktop.openTextWindow();
  await check('sway: the text window has the focus', async () => {
    const windows = await desktop.windows();
    const focused = windows.filter((w) => w.focused);
    assertEqual(focused.map((w) => w.appId), ['vorla-e2e-text-1'], 'the focused windows');
  });

  await check(
      'sway: Ctrl+V typed with wtype pastes the clipboard into the text window', async () => {
        await desktop.setClipboard('first line\nsecond ✓');
        await desktop.type('', '-M', 'ctrl', 'v', '-m', 'ctrl');
        // foot hands a pasted line break on as a carriage return, as a terminal does.
        await waitFor(() => window.text() === 'first line\rsecond ✓', 'the paste to arrive', 5000)
            .catch((error) => {
              throw new Error(`${error.message}; the window has ${JSON.stringify(window.text())}`);
            });
      });

  await check('sway: typed text reaches the text window', async () => {
    const before = window.text().length;
    await desktop.type('-typed Ü');
    await waitFor(() => window.text().slice(before) === '-typed Ü', 'the typed text', 5000);
  });

  await check('sway: a screenshot is a 1280×800 PNG', async () => {
    const file = await desktop.screenshot('wayland-selftest-sway.png');
    const png = readFileSync(file);
    assertEqual(png.subarray(1, 4).toString(), 'PNG', 'the signature');
    assertEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1280, 800], 'the size');
  });
}

async function portalChecks(desktop) {
  const portal = desktop.portal;
  const first = startPortalClient(desktop, 'shortcuts', 'talk=CTRL+ALT+space');
  const ready = await first.ready();
  const [session] = ready.sessions;

  await check(
      'portal: a client creates a session through xdg-desktop-portal and the mock keeps it',
      async () => {
        const sessions = await portal.sessions();
        assertEqual(
            sessions.map((s) => [s.portal, s.handle, s.closed, s.bind_count]),
            [['GlobalShortcuts', session, false, 1]], 'the sessions');
        const created = first.events.find((event) => event.step === 'CreateSession');
        assert(
            Array.isArray(created.results.shortcuts), 'CreateSession\'s results hold no shortcuts');
      });

  await check('portal: the bound shortcut comes back with a trigger description', async () => {
    assertEqual(
        await portal.boundShortcuts(), [{
          id: 'talk',
          description: 'shortcut talk',
          preferred_trigger: 'CTRL+ALT+space',
          trigger_description: 'CTRL+ALT+space'
        }],
        'what the mock has bound');
    const bound = first.events.find((event) => event.step === 'BindShortcuts');
    assertEqual(
        bound.results.shortcuts,
        [['talk', {description: 'shortcut talk', trigger_description: 'CTRL+ALT+space'}]],
        'what the client was answered');
  });

  await check('portal: activate and deactivate reach the client for its own session', async () => {
    assertEqual(await portal.activate('talk'), session, 'the session activated');
    await first.received('Activated', session, 'talk');
    assertEqual(await portal.deactivate('talk'), session, 'the session deactivated');
    await first.received('Deactivated', session, 'talk');
  });

  await check(
      'portal: another application\'s Activated reaches the client too, naming the other session',
      async () => {
        const other = await portal.emitForOtherSession('talk');
        assert(other !== session, 'the other session is the client\'s own');
        await first.received('Activated', other, 'talk');
        const mine = (await portal.sessions()).map((s) => s.handle);
        assertEqual(
            mine, [session],
            'the sessions of the program, which leave out the other application\'s');
      });

  await check(
      'portal: a signal for a session the portal does not know reaches nobody', async () => {
        const before = first.events.length;
        await desktop.busCall(
            'org.freedesktop.impl.portal.desktop.vorlatest', '/org/freedesktop/portal/desktop',
            'org.freedesktop.DBus.Mock', 'EmitActivated', 'os',
            '/org/freedesktop/portal/desktop/session/1_999/unknown', 'talk');
        // A known session's signal sent after it arrives after it, so its arrival shows that
        // the unknown one was dropped rather than late.
        await portal.activate('talk');
        await first.received('Activated', session, 'talk');
        const between =
            first.events.slice(before).filter((event) => event.session?.includes('unknown'));
        assertEqual(between, [], 'signals for the unknown session');
      });

  await first.close();
  await check(
      'portal: a client that goes closes its session; a new one binds other triggers', async () => {
        await waitFor(
            async () => (await portal.sessions()).every((s) => s.closed), 'the session to close',
            10000);
        assertEqual(await portal.boundShortcuts(), [], 'the shortcuts with no session open');
        const second = startPortalClient(desktop, 'shortcuts', 'talk=CTRL+ALT+t', 'hold');
        const [newSession] = (await second.ready()).sessions;
        assertEqual(
            (await portal.boundShortcuts())
                .map((s) => [s.id, s.preferred_trigger, s.trigger_description]),
            [['talk', 'CTRL+ALT+t', 'CTRL+ALT+t'], ['hold', '', 'Ctrl+Alt+Space']],
            'the new binding');
        assertEqual(await portal.activate('hold'), newSession, 'the session activated');
        await second.received('Activated', newSession, 'hold');
        await second.close();
      });

  await check('portal: keys sent through the RemoteDesktop portal reach the mock', async () => {
    const client = startPortalClient(desktop, 'remote-desktop', '0x61', '0xffe3');
    const [remote] = (await client.ready()).sessions;
    const start = client.events.find((event) => event.step === 'Start');
    assertEqual(start.results.devices, 1, 'the devices granted');
    assertEqual(
        await portal.keyboardInput(),
        [
          {session: remote, keysym: 0x61, pressed: true},
          {session: remote, keysym: 0x61, pressed: false},
          {session: remote, keysym: 0xffe3, pressed: true},
          {session: remote, keysym: 0xffe3, pressed: false},
        ],
        'the keys');
    await client.close();
  });
}

async function trayChecks(desktop) {
  await check('tray: the watcher says a host is there, in the way Qt asks', async () => {
    const {stdout} = await desktop.runInSession('busctl', [
      `--address=${desktop.busAddress}`, 'introspect', TRAY_WATCHER, '/StatusNotifierWatcher',
      TRAY_WATCHER
    ]);
    assert(
        /\.IsStatusNotifierHostRegistered\s+property\s+b\s+true/.test(stdout),
        `introspection says: ${stdout}`);
    assertEqual(await desktop.trayRegistrations(), [], 'the registrations before any');
  });

  await check('tray: an item that registers is kept in order', async () => {
    for (const item of ['org.kde.StatusNotifierItem-1-1', ':1.42']) {
      const {code, stderr} = await desktop.runInSession('busctl', [
        `--address=${desktop.busAddress}`, 'call', TRAY_WATCHER, '/StatusNotifierWatcher',
        TRAY_WATCHER, 'RegisterStatusNotifierItem', 's', item
      ]);
      assertEqual([code, stderr], [0, ''], 'the registration');
    }
    assertEqual(
        await desktop.trayRegistrations(), ['org.kde.StatusNotifierItem-1-1', ':1.42'],
        'the registrations');
    const [items] = await desktop.busCall(
        TRAY_WATCHER, '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties', 'Get', 'ss',
        TRAY_WATCHER, 'RegisteredStatusNotifierItems');
    assertEqual(
        items.data, ['org.kde.StatusNotifierItem-1-1', ':1.42'], 'RegisteredStatusNotifierItems');
  });
}

async function latencies(desktop) {
  const copyTimes = [];
  const copyReturns = [];
  await check(`sway: wl-copy TEXT reaches wl-paste in each of ${RUNS} runs`, async () => {
    for (let run = 0; run < RUNS; ++run) {
      const text = `copied ${run} ${Math.random()}`;
      const started = performance.now();
      // wl-copy serves the clipboard from the background once it has taken it, which is
      // when it returns; wl-paste is asked from the start.
      const copy = desktop.startInSession('wl-copy', [text]);
      copy.once('exit', () => copyReturns.push(performance.now() - started));
      await waitFor(
          async () => (await desktop.clipboardText()) === text, 'the copied text', 5000, 0);
      copyTimes.push(performance.now() - started);
      await waitFor(() => copy.exitCode !== null, 'wl-copy to return', 5000);
      assertEqual(copy.exitCode, 0, 'wl-copy\'s exit code');
    }
  });
  const pasteAlone = [];
  for (let run = 0; run < RUNS; ++run) {
    const started = performance.now();
    await desktop.clipboardText();
    pasteAlone.push(performance.now() - started);
  }
  console.log(`# wl-copy TEXT returns after: ${describe(copyReturns)}`);
  console.log(`# wl-copy TEXT until wl-paste gives TEXT: ${describe(copyTimes)}`);
  console.log(`# one wl-paste, for comparison: ${describe(pasteAlone)}`);

  const pasteTimes = [];
  const typeReturns = [];
  const window = await desktop.openTextWindow();
  await check(`sway: a typed Ctrl+V lands in the text window in each of ${RUNS} runs`, async () => {
    for (let run = 0; run < RUNS; ++run) {
      const text = `[pasted ${run}]`;
      await desktop.setClipboard(text);
      const before = window.text();
      const started = performance.now();
      await desktop.type('', '-M', 'ctrl', 'v', '-m', 'ctrl');
      typeReturns.push(performance.now() - started);
      await waitFor(() => window.text() === before + text, `paste ${run}`, 5000, 1);
      pasteTimes.push(performance.now() - started);
    }
  });
  console.log(`# wtype -M ctrl v -m ctrl returns after: ${describe(typeReturns)}`);
  console.log(`# wtype -M ctrl v -m ctrl until the text is in the window: ${describe(pasteTimes)}`);
}

async function westonSession() {
  const started = performance.now();
  const desktop = await WaylandDesktop.start(
      {artefacts, compositor: 'weston', tray: 'no-host', logName: 'wayland-selftest-weston.log'});
  console.log(`# weston session started in ${(performance.now() - started).toFixed(0)} ms`);
  try {
    await check('weston: the compositor runs as nobody and its socket is there', async () => {
      assert(statSync(join(desktop.runtimeDir, desktop.waylandDisplay)).isSocket(), 'no socket');
      const weston =
          sessionProcesses(desktop.runtimeDir).find((line) => line.split(' ')[1] === 'weston');
      assert(weston, `no weston among ${sessionProcesses(desktop.runtimeDir).join('; ')}`);
      const owner = statSync(`/proc/${weston.split(' ')[0]}`).uid;
      assertEqual(owner, AS_ROOT ? 65534 : process.getuid(), 'weston\'s user');
    });

    await check('weston: the clipboard and keyboard programs fail at once', async () => {
      for (const [command, ...args] of [
               ['wl-copy', 'text'], ['wl-copy', '--foreground', 'text'],
               ['wl-paste', '--no-newline'], ['wtype', 'x'],
               ['wtype', '-M', 'ctrl', 'v', '-m', 'ctrl']]) {
        const times = [];
        let result;
        for (let run = 0; run < 5; ++run) {
          const before = performance.now();
          result = await desktop.runInSession(command, args, {timeoutMs: 10000});
          times.push(performance.now() - before);
        }
        console.log(
            `# weston: ${command} ${args.join(' ')}: exit ${result.code ?? result.signal}, ` +
            `"${result.stderr.trim()}", ${describe(times)}`);
        assert(
            result.code !== 0 && result.code !== null,
            `${command} ended with ${result.code ?? result.signal}`);
        assert(Math.max(...times) < 5000, `${command} took ${Math.max(...times)} ms`);
      }
    });

    await check('weston: the harness says so instead of waiting', async () => {
      const pasting = await failure(desktop.clipboardText(), 'clipboardText');
      assert(/Missing a seat/.test(pasting), pasting);
      const before = performance.now();
      const copying = await failure(desktop.setClipboard('text'), 'setClipboard');
      assert(/wl-copy ended with 1: Missing a seat/.test(copying), copying);
      assert(performance.now() - before < 5000, 'setClipboard took long to fail');
      const opening = await failure(desktop.openTextWindow(), 'openTextWindow');
      assert(/no virtual keyboard/.test(opening), opening);
      assertEqual(await desktop.screenshot('weston.png'), null, 'the screenshot');
    });

    await check('weston: the portal answers with the back ends chosen for weston', async () => {
      const client = startPortalClient(desktop, 'shortcuts', 'talk');
      const [session] = (await client.ready()).sessions;
      await desktop.portal.activate('talk');
      await client.received('Activated', session, 'talk');
      await client.close();
    });

    await check('weston: a tray watcher without a host says so', async () => {
      const [registered] = await desktop.busCall(
          TRAY_WATCHER, '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties', 'Get', 'ss',
          TRAY_WATCHER, 'IsStatusNotifierHostRegistered');
      assertEqual(registered, {type: 'b', data: false}, 'IsStatusNotifierHostRegistered');
      assertEqual(await desktop.trayRegistrations(), [], 'the registrations');
    });
  } finally {
    await stopAndCheck(desktop, 'weston');
  }
}

await swaySession();
await westonSession();
reportChecks();
