// Runs the real vorla in a Wayland session of its own: a headless sway, or a headless
// weston, which offers no seat, no clipboard control and no virtual keyboard; a private
// D-Bus session bus with xdg-desktop-portal in front of mocked GlobalShortcuts and
// RemoteDesktop back ends and a mocked StatusNotifierWatcher (the D-Bus tray); and, if
// asked, a PulseAudio server that plays the microphone. sway refuses to run as root, so
// when the tests run as root, the compositor and every program that talks to the session
// run as the user nobody (65534).
import {execFile, spawn} from 'node:child_process';
import {
  copyFileSync,
  chmodSync, chownSync, createWriteStream, existsSync, mkdirSync, mkdtempSync, readdirSync,
  readFileSync, rmSync, statSync, writeFileSync
} from 'node:fs';
import {tmpdir} from 'node:os';
import {basename, dirname, join} from 'node:path';
import {createInterface} from 'node:readline';
import {fileURLToPath} from 'node:url';

import {freePort, playIntoMicrophone, startSoundServer, waitFor} from './harness.mjs';

const AS_ROOT = process.getuid() === 0;
const NOBODY = 65534;
// The system's Python, which has python-dbusmock; a python3 earlier on PATH may not.
const PYTHON = '/usr/bin/python3';
const HERE = fileURLToPath(new URL('.', import.meta.url));
const PORTAL_MOCK = join(HERE, 'wayland_portal_mock.py');
const TRAY_WATCHER_MOCK = join(HERE, 'wayland_tray_watcher_mock.py');
const PORTAL_CLIENT = join(HERE, 'wayland_portal_client.py');
const PORTAL_BACKEND = 'org.freedesktop.impl.portal.desktop.vorlatest';
const PORTAL = 'org.freedesktop.portal.Desktop';
const PORTAL_PATH = '/org/freedesktop/portal/desktop';
const PORTAL_INTERFACES =
    ['org.freedesktop.impl.portal.GlobalShortcuts', 'org.freedesktop.impl.portal.RemoteDesktop'];
const TRAY_WATCHER = 'org.kde.StatusNotifierWatcher';
const TRAY_WATCHER_PATH = '/StatusNotifierWatcher';
const MOCK = 'org.freedesktop.DBus.Mock';
const TEXT_WINDOW_APP_ID = 'vorla-e2e-text';
const COMMAND_TIMEOUT_MS = 20000;
// What the test's own environment may say about another session.
const INHERITED_SESSION_VARIABLES = [
  'DISPLAY', 'WAYLAND_DISPLAY', 'SWAYSOCK', 'QT_QPA_PLATFORM', 'QTWEBENGINE_CHROMIUM_FLAGS',
  'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_STATE_HOME',
  'DBUS_SESSION_BUS_ADDRESS',
];

// The argument list that runs `command` as nobody when the tests run as root.
function asUser(command, args) {
  return AS_ROOT ?
      ['setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', command, ...args]] :
      [command, args];
}

// Runs a short command to its end: {code, signal, stdout, stderr}, also when it fails. A
// command still running after `timeoutMs` is killed and counts as failed. The answer comes
// when the command ends, even if something it left in the background (wl-copy serving the
// clipboard) still holds its output open.
function run(command, args, {env, input, timeoutMs = COMMAND_TIMEOUT_MS} = {}) {
  return new Promise((resolve) => {
    // The working folder is "/": the session's user may not enter the test's own.
    const child = spawn(command, args, {
      env,
      cwd: '/',
      stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'pipe'],
    });
    const output = {stdout: [], stderr: []};
    child.stdout.on('data', (chunk) => output.stdout.push(chunk));
    child.stderr.on('data', (chunk) => output.stderr.push(chunk));
    if (input !== undefined) {
      child.stdin.on('error', () => {});  // a command that does not read its input
      child.stdin.end(input);
    }
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    let ended;
    let finished = false;
    const finish = () => {
      if (finished)
        return;
      finished = true;
      clearTimeout(timer);
      child.stdout.destroy();
      child.stderr.destroy();
      resolve({
        code: ended.code,
        signal: ended.signal,
        stdout: Buffer.concat(output.stdout).toString(),
        stderr: Buffer.concat(output.stderr).toString(),
      });
    };
    child.once('error', (error) => {
      ended = {code: null, signal: null};
      output.stderr.push(Buffer.from(error.message));
      finish();
    });
    child.once('exit', (code, signal) => {
      ended = {code, signal};
      // What the command wrote is read by now, unless something else holds the pipes.
      const grace = setTimeout(finish, 200);
      child.once('close', () => {
        clearTimeout(grace);
        finish();
      });
    });
  });
}

async function runOrThrow(command, args, options) {
  const result = await run(command, args, options);
  if (result.code !== 0) {
    const ending = result.code ?? result.signal;
    throw new Error(`${command} ${args.join(' ')} ended with ${ending}: ${result.stderr.trim()}`);
  }
  return result.stdout;
}

// A folder that nobody owns.
function userFolder(path, mode = 0o755) {
  mkdirSync(path, {recursive: true});
  chmodSync(path, mode);
  if (AS_ROOT)
    chownSync(path, NOBODY, NOBODY);
  return path;
}

function chownTree(path) {
  if (!AS_ROOT)
    return;
  chownSync(path, NOBODY, NOBODY);
  if (statSync(path).isDirectory()) {
    for (const entry of readdirSync(path))
      chownTree(join(path, entry));
  }
}

// The bus of the session: a dbus-daemon of its own that every user may connect to, on a
// socket in `folder`.
function busConfig(folder) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${join(folder, 'socket')}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

export class WaylandDesktop {
  // `compositor` is 'sway' or 'weston'. With `portal`, xdg-desktop-portal answers on the
  // bus with the mocked back ends (see PortalMock); `tray` is true (a StatusNotifierWatcher
  // with a host), 'no-host' (a watcher that says no host is there) or false (no watcher).
  // `swayConfig` lines are added to sway's configuration. The other options are those of
  // Desktop.start in harness.mjs: `settings` and `prepare` fill the data folder, `sound`
  // starts a sound server that plays the microphone, `env` adds to the program's
  // environment, and its output goes to `logName` among the artefacts. Without `vorla`,
  // the session starts without the program.
  static async start({
    vorla,
    artefacts,
    settings,
    prepare,
    sound = false,
    compositor = 'sway',
    portal = true,
    tray = true,
    swayConfig = [],
    env = {},
    logName = 'vorla.log',
  }) {
    if (compositor !== 'sway' && compositor !== 'weston')
      throw new Error(`no compositor ${compositor}: sway or weston`);
    mkdirSync(artefacts, {recursive: true});
    const root = mkdtempSync(join(tmpdir(), 'vorla-wayland-e2e-'));
    chmodSync(root, 0o755);
    const desktop = new WaylandDesktop(root, artefacts, compositor);
    desktop.extraEnv = env;
    // A test that ends without stop(), by an uncaught error say, leaves nothing running.
    process.once('exit', desktop.stopOnExit);
    const log = createWriteStream(join(artefacts, logName.replace(/\.log$/, '-desktop.log')));
    desktop.log = log;
    try {
      if (settings) {
        mkdirSync(desktop.dataDir);
        writeFileSync(join(desktop.dataDir, 'settings.json'), JSON.stringify(settings, null, 2));
      }
      await prepare?.(desktop.dataDir);
      mkdirSync(desktop.dataDir, {recursive: true});
      chownTree(desktop.dataDir);
      await desktop.#startBus();
      await Promise.all([
        desktop.#startDesktopServices(portal, tray),
        desktop.#startCompositor(swayConfig),
        sound && desktop.#startSoundServer(),
      ]);
      if (vorla)
        await desktop.#startVorla(vorla, logName);
    } catch (error) {
      desktop.stop();
      throw error;
    }
    return desktop;
  }

  constructor(root, artefacts, compositor) {
    this.root = root;
    this.artefacts = artefacts;
    this.compositor = compositor;
    this.home = userFolder(join(root, 'home'));
    this.runtimeDir = userFolder(join(root, 'runtime'), 0o700);
    this.dataDir = join(root, 'data');
    this.children = [];
    this.portal = null;
    this.extraEnv = {};
    this.textWindows = 0;
    this.stopOnExit = () => this.stop();
  }

  // Starts `command` in the session's environment as the session's user (as the test's
  // own user without `user`), in a process group of its own that stop() ends. What it
  // writes goes to the session's log, unless `stdio` says otherwise.
  startInSession(
      command, args,
      {env = this.#sessionEnv(), user = true, stdio = ['ignore', 'log', 'log']} = {}) {
    const [program, programArgs] = user ? asUser(command, args) : [command, args];
    // The working folder is "/": the session's user may not enter the test's own.
    const child = spawn(program, programArgs, {
      env,
      cwd: '/',
      stdio: stdio.map((s) => s === 'log' ? 'pipe' : s),
      detached: true,
    });
    for (const [index, stream] of [[1, child.stdout], [2, child.stderr]]) {
      if (stdio[index] === 'log')
        stream.on('data', (chunk) => this.log.write(chunk));
    }
    child.once('error', (error) => this.log.write(`cannot start ${command}: ${error.message}\n`));
    child.once(
        'exit', (code, signal) => this.log.write(`${command} ended with ${code ?? signal}\n`));
    this.children.push(child);
    return child;
  }

  // A copy of the checkout's `file` in the session's folder, which the session's user may
  // read even where the checkout is the test's own alone.
  readableCopy(file) {
    const copy = join(this.root, basename(file));
    copyFileSync(file, copy);
    return copy;
  }

  // Runs a short command of the session's user in the session's environment.
  runInSession(command, args, options = {}) {
    const [program, programArgs] = asUser(command, args);
    return run(program, programArgs, {env: this.#sessionEnv(), ...options});
  }

  async #startBus() {
    const folder = userFolder(join(this.root, 'bus'));
    writeFileSync(join(this.root, 'bus.conf'), busConfig(folder));
    const daemon = this.startInSession(
        'dbus-daemon',
        [`--config-file=${join(this.root, 'bus.conf')}`, '--nofork', '--print-address'],
        {user: false, stdio: ['ignore', 'pipe', 'log']});
    // dbus-daemon prints its address once it listens.
    this.busAddress = await new Promise((resolve, reject) => {
      daemon.once(
          'exit', (code) => reject(new Error(`dbus-daemon ended with ${code} before it listened`)));
      createInterface({input: daemon.stdout}).once('line', (line) => resolve(line.trim()));
    });
  }

  // Calls a method on the session bus: the `data` of busctl's JSON answer.
  async busCall(destination, path, iface, method, signature = '', ...args) {
    const stdout = await runOrThrow(
        'busctl',
        [
          `--address=${this.busAddress}`, '--json=short', 'call', destination, path, iface, method,
          ...(signature ? [signature, ...args.map(String)] : [])
        ],
        {env: process.env});
    return stdout.trim() ? JSON.parse(stdout).data : [];
  }

  async #nameHasOwner(name) {
    const [owned] = await this.busCall(
        'org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'NameHasOwner',
        's', name);
    return owned;
  }

  async #startMock(template, name, parameters) {
    const args = ['-m', 'dbusmock', '--session', '--template', template];
    if (parameters)
      args.push('--parameters', JSON.stringify(parameters));
    // As the test's own user: the mocks' scripts lie in the checkout, which the session's
    // user may not be allowed to read.
    this.startInSession(PYTHON, args, {user: false});
    await waitFor(() => this.#nameHasOwner(name), `the mocked ${name} on the bus`, 20000);
  }

  // The tray watcher and, with the portal's back end on the bus, xdg-desktop-portal.
  async #startDesktopServices(portal, tray) {
    const mocks = [];
    if (tray) {
      mocks.push(this.#startMock(
          TRAY_WATCHER_MOCK, TRAY_WATCHER, tray === 'no-host' ? {host: false} : undefined));
    }
    if (portal)
      mocks.push(this.#startMock(PORTAL_MOCK, PORTAL_BACKEND));
    await Promise.all(mocks);
    this.tray = Boolean(tray);
    if (!portal)
      return;
    // xdg-desktop-portal takes the back ends whose UseIn names the current desktop.
    const portals = join(this.root, 'portals');
    mkdirSync(portals);
    writeFileSync(join(portals, 'vorlatest.portal'), [
      '[portal]',
      `DBusName=${PORTAL_BACKEND}`,
      `Interfaces=${PORTAL_INTERFACES.join(';')};`,
      `UseIn=${this.compositor}`,
      '',
    ].join('\n'));
    this.startInSession('/usr/libexec/xdg-desktop-portal', ['--verbose'], {
      env: {...this.#sessionEnv(), XDG_DESKTOP_PORTAL_DIR: portals},
    });
    await waitFor(() => this.#nameHasOwner(PORTAL), 'xdg-desktop-portal on the bus', 20000);
    this.portal = new PortalMock(this);
  }

  async #startCompositor(swayConfig) {
    if (this.compositor === 'sway') {
      const config = join(this.root, 'sway.conf');
      writeFileSync(config, [
        'output HEADLESS-1 resolution 1280x800',
        'default_border none',
        'xwayland disable',
        ...swayConfig,
        '',
      ].join('\n'));
      this.startInSession('sway', ['--config', config], {
        env: {
          ...this.#sessionEnv(),
          WLR_BACKENDS: 'headless',
          WLR_LIBINPUT_NO_DEVICES: '1',
          WLR_RENDERER: 'pixman',
        },
      });
    } else {
      this.startInSession('weston', [
        '--backend=headless-backend.so', '--socket=wayland-1', '--no-config', '--width=1280',
        '--height=800', '--use-pixman', '--idle-time=0'
      ]);
    }
    this.waylandDisplay = await waitFor(
        () => readdirSync(this.runtimeDir).find((name) => /^wayland-\d+$/.test(name)),
        `${this.compositor}'s Wayland socket`, 20000);
    if (this.compositor !== 'sway')
      return;
    const ipc = await waitFor(
        () => readdirSync(this.runtimeDir).find((name) => /^sway-ipc\..*\.sock$/.test(name)),
        'sway\'s IPC socket', 20000);
    this.swaySocket = join(this.runtimeDir, ipc);
    await waitFor(
        async () => (await this.sway('get_outputs')).some((output) => output.active),
        'sway\'s output', 20000);
    // One virtual keyboard for the whole session: while none is on the seat, each new one
    // that wtype (or the program) makes loses its first key now and then.
    this.startInSession('wtype', ['-s', '4000000']);
  }

  // An IPC message to sway (`swaymsg -t type`), answered as JSON.
  async sway(type, ...args) {
    const stdout = await runOrThrow(
        'swaymsg', ['-s', this.swaySocket, '-r', '-t', type, ...args], {env: process.env});
    return JSON.parse(stdout);
  }

  // PulseAudio as the session's user, so that the program reaches it.
  async #startSoundServer() {
    const folder = userFolder(join(this.root, 'pulse'));
    const logFile = join(this.artefacts, 'pulseaudio.log');
    writeFileSync(logFile, '');
    if (AS_ROOT)
      chownSync(logFile, NOBODY, NOBODY);
    this.soundEnv = await startSoundServer(folder, {
      env: this.#sessionEnv(),
      artefacts: this.artefacts,
      children: this.children,
      start: (command, args, options) => {
        const [program, programArgs] = asUser(command, args);
        return spawn(program, programArgs, {...options, detached: true});
      },
    });
  }

  // Plays `file` into the microphone; resolves when it has been played.
  async playIntoMicrophone(file) {
    await playIntoMicrophone(this.#sessionEnv(), file);
  }

  #sessionEnv() {
    const env = {
      ...process.env,
      HOME: this.home,
      XDG_RUNTIME_DIR: this.runtimeDir,
      XDG_CURRENT_DESKTOP: this.compositor,
      XDG_SESSION_TYPE: 'wayland',
    };
    for (const name of INHERITED_SESSION_VARIABLES)
      delete env[name];
    Object.assign(env, this.soundEnv);
    if (this.busAddress)
      env.DBUS_SESSION_BUS_ADDRESS = this.busAddress;
    if (this.waylandDisplay)
      env.WAYLAND_DISPLAY = this.waylandDisplay;
    if (this.swaySocket)
      env.SWAYSOCK = this.swaySocket;
    return env;
  }

  // The program's environment; before it started, without the web engine's DevTools port
  // and the closed hosts.
  #vorlaEnv() {
    const env = {
      ...this.#sessionEnv(),
      VORLA_DATA_DIR: this.dataDir,
      // Chromium's sandbox refuses to run as root, and as another user it needs user
      // namespaces, which a test machine's container may not give.
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      SPDLOG_LEVEL: 'debug',
      VORLA_LOG_STYLE: 'never',
    };
    if (this.debugPort !== undefined) {
      Object.assign(env, {
        VORLA_MODEL_HOST: this.closedHost,
        VORLA_RELEASE_HOST: this.closedHost,
        QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.debugPort}`,
      });
    }
    return {...env, ...this.extraEnv};
  }

  async #startVorla(vorla, logName) {
    this.program = await this.#installProgram(vorla);
    this.debugPort = await freePort();
    // A loopback port nothing listens on: model downloads fail at once and nothing leaves
    // the machine.
    this.closedHost = `http://127.0.0.1:${await freePort()}`;
    const vorlaLog = createWriteStream(join(this.artefacts, logName));
    this.startedAt = performance.now();
    this.startedWall = Date.now();
    this.vorla = this.startInSession(
        this.program, [], {env: this.#vorlaEnv(), stdio: ['ignore', 'pipe', 'pipe']});
    this.vorla.stdout.pipe(vorlaLog);
    this.vorla.stderr.pipe(vorlaLog);
    this.exited = new Promise(
        (resolve) => this.vorla.once('exit', (code, signal) => resolve({code, signal})));
  }

  // The program of the build tree beside `vorla`, installed into the session's folder as
  // `cmake --install` lays it out: the session's user can run it and load its libraries
  // even where the build tree is the test's own alone. A stand-in outside a build tree
  // (the harness's own test) runs as it is.
  async #installProgram(vorla) {
    const build = join(dirname(vorla), '..');
    if (!existsSync(join(build, 'cmake_install.cmake')))
      return vorla;
    const prefix = join(this.root, 'program');
    const {code, stderr} = await run('cmake', ['--install', build, '--prefix', prefix]);
    if (code !== 0)
      throw new Error(`cmake --install ${build} ended with ${code}: ${stderr.trim()}`);
    return join(prefix, 'bin', 'vorla');
  }

  // Runs the program once more with `args` (`vorla press`, say) as the session's user, in
  // the environment the running program has: {code, stdout, stderr}.
  async runVorlaCommand(...args) {
    const [program, programArgs] = asUser(this.program, args);
    const {code, stdout, stderr} = await run(program, programArgs, {env: this.#vorlaEnv()});
    return {code, stdout, stderr};
  }

  // A real text window to paste into: foot, the Wayland terminal, running `cat` into a
  // file, with Ctrl+V pasting the clipboard. It has the keyboard focus when this resolves;
  // `text()` gives what reached it since. Like any terminal, foot turns a pasted line
  // break into a carriage return.
  async openTextWindow() {
    if (this.compositor !== 'sway')
      throw new Error(
          `${this.compositor} offers no virtual keyboard to prove a text window's focus with`);
    const appId = `${TEXT_WINDOW_APP_ID}-${++this.textWindows}`;
    const folder = userFolder(join(this.root, appId));
    const record = join(folder, 'typed');
    const config = join(folder, 'foot.ini');
    writeFileSync(config, '[key-bindings]\nclipboard-paste=Control+v\n');
    this.startInSession('foot', [
      `--config=${config}`, `--app-id=${appId}`, '--log-level=warning', 'sh', '-c',
      `stty raw -echo; exec cat > '${record}'`
    ]);
    const focused = async () => {
      const tree = await this.sway('get_tree');
      return allNodes(tree).some((node) => node.app_id === appId && node.focused);
    };
    await waitFor(
        async () => existsSync(record) && (await focused()), 'the text window to have the focus',
        20000);
    const typed = () => readFileSync(record, 'utf8');
    await this.type('.');
    await waitFor(() => typed().length > 0, 'the text window to take keys', 20000);
    const probe = typed().length;
    return {text: () => typed().slice(probe)};
  }

  // Types `text` with wtype's virtual keyboard; `wtypeArgs` instead, when given, are
  // wtype's own arguments (`-M ctrl v -m ctrl`).
  async type(text, ...wtypeArgs) {
    const result = await this.runInSession('wtype', wtypeArgs.length ? wtypeArgs : ['--', text]);
    if (result.code !== 0)
      throw new Error(`wtype ended with ${result.code ?? result.signal}: ${result.stderr.trim()}`);
  }

  // What the clipboard holds as text, or null when nothing is copied.
  async clipboardText() {
    const {code, stdout, stderr} = await this.runInSession('wl-paste', ['--no-newline']);
    if (code === 0)
      return stdout;
    if (/Nothing is copied|No selection/i.test(stderr))
      return null;
    throw new Error(`wl-paste ended with ${code}: ${stderr.trim()}`);
  }

  // Puts `text` on the clipboard; resolves once the clipboard gives it back, and fails as
  // soon as wl-copy does.
  async setClipboard(text) {
    const copy = this.startInSession(
        'wl-copy', ['--foreground', '--type', 'text/plain;charset=utf-8'],
        {stdio: ['pipe', 'ignore', 'pipe']});
    let stderr = '';
    copy.stderr.on('data', (chunk) => stderr += chunk);
    const failed =
        new Promise((resolve) => copy.once('close', (code) => code !== 0 && resolve(code)));
    copy.stdin.end(text);
    const outcome = await waitFor(
        async () => Promise.race([
          failed.then((code) => ({failed: code})),
          this.clipboardText().then((copied) => copied === text && {copied}, () => false),
        ]),
        'the clipboard to hold the text', 10000);
    if (outcome.failed !== undefined)
      throw new Error(`wl-copy ended with ${outcome.failed}: ${stderr.trim()}`);
  }

  // The D-Bus tray items that registered with the watcher, in order.
  async trayRegistrations() {
    if (!this.tray)
      return [];
    const [json] = await this.busCall(TRAY_WATCHER, TRAY_WATCHER_PATH, MOCK, 'Registrations');
    return JSON.parse(json);
  }

  // sway's windows: {id, appId, title, pid, width, height, focused, floating}.
  async windows() {
    if (this.compositor !== 'sway')
      return [];
    const tree = await this.sway('get_tree');
    return allNodes(tree)
        .filter(
            (node) =>
                node.pid !== undefined && (node.type === 'con' || node.type === 'floating_con'))
        .map((node) => ({
               id: node.id,
               appId: node.app_id,
               title: node.name,
               pid: node.pid,
               width: node.rect.width,
               height: node.rect.height,
               focused: node.focused,
               floating: node.type === 'floating_con',
             }));
  }

  // A picture of the whole screen, taken with grim through sway's screencopy; weston
  // gives none, and then this resolves to null.
  async screenshot(name) {
    if (this.compositor !== 'sway')
      return null;
    const [program, args] = asUser('grim', ['-t', 'png', '-']);
    const png = await new Promise((resolve, reject) => {
      execFile(
          program, args, {
            env: this.#sessionEnv(),
            encoding: 'buffer',
            maxBuffer: 64 << 20,
            timeout: COMMAND_TIMEOUT_MS
          },
          (error, stdout, stderr) =>
              error ? reject(new Error(`grim failed: ${stderr}`)) : resolve(stdout));
    });
    const file = join(this.artefacts, name);
    writeFileSync(file, png);
    return file;
  }

  stop() {
    process.off('exit', this.stopOnExit);
    for (const child of this.children.reverse()) {
      // Every child leads a process group of its own, which takes along what it started:
      // the terminal's shell, the program's web engine, a wl-copy that went to the
      // background.
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        // the group has ended already
      }
    }
    rmSync(this.root, {recursive: true, force: true});
  }
}

function allNodes(node) {
  return [node, ...[...(node.nodes ?? []), ...(node.floating_nodes ?? [])].flatMap(allNodes)];
}

// The mocked back end of the portal, as the program's sessions see it. A session is
// {portal: 'GlobalShortcuts' | 'RemoteDesktop', handle, app_id, options, shortcuts,
// bind_count, closed}, a RemoteDesktop session also has `devices` and `started` once it
// chose and started; each bound shortcut is {id, description, preferred_trigger,
// trigger_description}. The trigger is the preferred one, or Ctrl+Alt+Space.
export class PortalMock {
  constructor(desktop) {
    this.desktop = desktop;
    this.neighbour = null;
  }

  #mock(method, signature, ...args) {
    return this.desktop.busCall(PORTAL_BACKEND, PORTAL_PATH, MOCK, method, signature, ...args);
  }

  // The program's sessions, oldest first; those of the other application (see
  // emitForOtherSession) are left out.
  async sessions() {
    const [json] = await this.#mock('State');
    const theirs = new Set(this.neighbour?.sessions ?? []);
    return JSON.parse(json).sessions.filter((session) => !theirs.has(session.handle));
  }

  async #shortcutsSession() {
    const open = (await this.sessions())
                     .filter((session) => session.portal === 'GlobalShortcuts' && !session.closed);
    return open.at(-1);
  }

  // The shortcuts bound in the program's newest open GlobalShortcuts session, [] if none.
  async boundShortcuts() {
    return (await this.#shortcutsSession())?.shortcuts ?? [];
  }

  // Presses (activate) or releases (deactivate) `id` in the program's newest open
  // GlobalShortcuts session; resolves to that session's handle.
  activate(id) { return this.#emit('EmitActivated', id); }

  deactivate(id) { return this.#emit('EmitDeactivated', id); }

  async #emit(method, id) {
    const session = await this.#shortcutsSession();
    if (!session)
      throw new Error('the program has no open global shortcuts session');
    await this.#mock(method, 'os', session.handle, id);
    return session.handle;
  }

  // Presses (or with `signal` 'Deactivated', releases) `id` in the session of another
  // application: a portal client of the harness's own with a session that binds `id`.
  // The portal sends the signal to the whole bus, so the program receives it too and has
  // to see that it is not for its session. Resolves to that session's handle once the
  // other application has received the signal.
  async emitForOtherSession(id, signal = 'Activated') {
    const neighbour = await this.#startNeighbour(id);
    const seen = neighbour.events.length;
    await this.#mock(`Emit${signal}`, 'os', neighbour.sessions[0], id);
    await waitFor(
        () => neighbour.events.slice(seen).some(
            (event) => event.signal === signal && event.session === neighbour.sessions[0] &&
                event.shortcut === id),
        `the other application to receive ${signal}`, 10000);
    return neighbour.sessions[0];
  }

  async #startNeighbour(id) {
    if (this.neighbour)
      return this.neighbour;
    const child = this.desktop.startInSession(
        PYTHON, [this.desktop.readableCopy(PORTAL_CLIENT), 'shortcuts', id],
        {stdio: ['pipe', 'pipe', 'log']});
    const neighbour = {child, events: [], sessions: null};
    createInterface({input: child.stdout}).on('line', (line) => {
      const event = JSON.parse(line);
      neighbour.events.push(event);
      if (event.step === 'ready')
        neighbour.sessions = event.sessions;
    });
    const ready = await waitFor(
        () =>
            child.exitCode !== null ? {ended: child.exitCode} : neighbour.sessions && {ready: true},
        'the other application\'s portal session', 20000);
    if (ready.ended !== undefined)
      throw new Error(`the other application's portal client ended with ${ready.ended}`);
    this.neighbour = neighbour;
    return neighbour;
  }

  // The keys sent through the RemoteDesktop portal, in order: {session, keysym} or
  // {session, keycode}, with `pressed`.
  async keyboardInput() {
    const [calls] = await this.#mock('GetCalls');
    const kinds = {NotifyKeyboardKeysym: 'keysym', NotifyKeyboardKeycode: 'keycode'};
    return calls.filter(([, method]) => kinds[method]).map(([, method, args]) => {
      const [session, , key, state] = args.map((variant) => variant.data);
      return {session, [kinds[method]]: key, pressed: state === 1};
    });
  }
}
