// Runs the real vorla on a display of its own: Xvfb on a free display number, icewm as
// the window manager with a system tray, and the app's web views reachable over the
// DevTools protocol on a loopback port that only this harness opens.
import {execFile, spawn} from 'node:child_process';
import {createWriteStream, mkdirSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {promisify} from 'node:util';

const execFileAsync = promisify(execFile);
const POLL_MS = 50;

// Polls `probe` until it returns a truthy value; fails naming `what` after `timeoutMs`.
export async function waitFor(probe, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value)
        return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(
          `timed out after ${timeoutMs} ms waiting for ${what}` +
          (lastError ? ` (last error: ${lastError.message})` : ''));
    }
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

function startDisplay() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(
        'Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
        {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    let text = '';
    xvfb.once('error', (error) => reject(new Error(`cannot start Xvfb: ${error.message}`)));
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended with ${code} before it was ready`)));
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n'))
        resolve({process: xvfb, display: `:${text.trim()}`});
    });
  });
}

export class Desktop {
  // `settings`, when given, is written to the data folder's settings.json first; the app's
  // output goes to `logName` among the artefacts.
  static async start({vorla, artefacts, settings, logName = 'vorla.log'}) {
    mkdirSync(artefacts, {recursive: true});
    const root = mkdtempSync(join(tmpdir(), 'vorla-e2e-'));
    const desktop = new Desktop(root, artefacts);
    if (settings) {
      mkdirSync(desktop.dataDir);
      writeFileSync(join(desktop.dataDir, 'settings.json'), JSON.stringify(settings, null, 2));
    }
    try {
      await desktop.#startSession();
      await desktop.#startVorla(vorla, logName);
    } catch (error) {
      desktop.stop();
      throw error;
    }
    return desktop;
  }

  constructor(root, artefacts) {
    this.root = root;
    this.artefacts = artefacts;
    this.home = join(root, 'home');
    this.dataDir = join(root, 'data');
    mkdirSync(this.home);
    this.children = [];
  }

  async #startSession() {
    const {process: xvfb, display} = await startDisplay();
    this.children.push(xvfb);
    this.display = display;
    const icewm = spawn('icewm', [], {env: this.#sessionEnv(), stdio: 'ignore'});
    let icewmError;
    icewm.once('error', (error) => {
      icewmError = error;
    });
    this.children.push(icewm);
    await waitFor(() => {
      if (icewmError)
        throw new Error(`cannot start icewm: ${icewmError.message}`);
      return this.x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK')
          .then((out) => out.includes('window id'));
    }, 'icewm to manage the display', 20000);
  }

  async #startVorla(vorla, logName) {
    this.debugPort = await freePort();
    // A loopback port nothing listens on: model downloads fail at once and nothing leaves
    // the machine.
    this.closedHost = `http://127.0.0.1:${await freePort()}`;
    const env = {
      ...this.#sessionEnv(),
      VORLA_DATA_DIR: this.dataDir,
      VORLA_MODEL_HOST: this.closedHost,
      VORLA_RELEASE_HOST: this.closedHost,
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${this.debugPort}`,
      SPDLOG_LEVEL: 'debug',
      VORLA_LOG_STYLE: 'never',
    };
    // Chromium's sandbox refuses to run as root; CI runs as root.
    if (process.getuid() === 0)
      env.QTWEBENGINE_DISABLE_SANDBOX = '1';
    const log = createWriteStream(join(this.artefacts, logName));
    this.startedAt = performance.now();
    this.startedWall = Date.now();
    this.vorla = spawn(vorla, [], {env, stdio: ['ignore', 'pipe', 'pipe']});
    this.vorla.stdout.pipe(log);
    this.vorla.stderr.pipe(log);
    this.exited = new Promise(
        (resolve) => this.vorla.once('exit', (code, signal) => resolve({code, signal})));
    this.children.push(this.vorla);
  }

  #sessionEnv() {
    const env =
        {...process.env, HOME: this.home, XDG_RUNTIME_DIR: this.root, QT_QPA_PLATFORM: 'xcb'};
    // No session bus: Qt then docks the tray icon with the XEmbed protocol into icewm's tray.
    delete env.DBUS_SESSION_BUS_ADDRESS;
    delete env.WAYLAND_DISPLAY;
    delete env.QTWEBENGINE_CHROMIUM_FLAGS;
    if (this.display)
      env.DISPLAY = this.display;
    return env;
  }

  async x(command, ...args) {
    const {stdout} =
        await execFileAsync(command, args, {env: {...process.env, DISPLAY: this.display}});
    return stdout;
  }

  // The visible top-level windows of vorla, with their sizes.
  async windows() {
    let ids;
    try {
      ids = (await this.x('xdotool', 'search', '--onlyvisible', '--class', 'vorla'))
                .split(/\s+/)
                .filter(Boolean);
    } catch {
      return [];  // xdotool exits with 1 when nothing matches
    }
    const windows = [];
    for (const id of ids) {
      const shape = await this.x('xdotool', 'getwindowgeometry', '--shell', id).catch(() => '');
      const width = Number(/WIDTH=(\d+)/.exec(shape)?.[1]);
      const height = Number(/HEIGHT=(\d+)/.exec(shape)?.[1]);
      if (width && height)
        windows.push({id, width, height});
    }
    return windows;
  }

  async mainWindow() {
    return (await this.windows()).find((w) => w.width === 760 && w.height === 560);
  }

  // The tray icon docked in icewm's task bar: vorla's small window.
  async trayIcon() { return (await this.windows()).find((w) => w.width <= 64 && w.height <= 64); }

  // Opens the tray menu with a left click and waits for it to appear.
  // The tray menu while it is open: vorla's window that is neither the main window, the
  // overlay nor the tray icon.
  async trayMenu() {
    return (await this.windows())
        .find(
            (w) => w.width > 64 && !(w.width === 760 && w.height === 560) &&
                !(w.width === 260 && w.height === 60));
  }

  // Opens the tray menu with a left click; clicks again if a click was lost while an earlier
  // menu was still closing.
  async openTrayMenu() {
    const tray = await waitFor(() => this.trayIcon(), 'the tray icon');
    await waitFor(async () => !(await this.trayMenu()), 'an earlier tray menu to close', 5000);
    for (let attempt = 1;; ++attempt) {
      await this.x(
          'xdotool', 'mousemove', '--window', tray.id, String(Math.floor(tray.width / 2)),
          String(Math.floor(tray.height / 2)), 'click', '1');
      try {
        return await waitFor(() => this.trayMenu(), 'the tray menu', 3000);
      } catch (error) {
        if (attempt === 3)
          throw error;
      }
    }
  }

  // Chooses a tray menu entry by its place counted from the bottom: the last three entries
  // (update, settings, quit) are always enabled, and the arrow keys skip the separators.
  async chooseTrayItemFromBottom(place) {
    await this.openTrayMenu();
    await this.x('xdotool', 'key', ...Array(place).fill('Up'), 'Return');
  }

  async screenshot(name) {
    const file = join(this.artefacts, name);
    await this.x('import', '-window', 'root', file);
    return file;
  }

  stop() {
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null)
        child.kill('SIGKILL');
    }
    rmSync(this.root, {recursive: true, force: true});
  }
}
