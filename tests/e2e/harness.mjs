// Runs the real vorla on a display of its own: Xvfb on a free display number, icewm as
// the window manager with a system tray, and the app's web views reachable over the
// DevTools protocol on a loopback port that only this harness opens.
import {execFile, spawn} from 'node:child_process';
import {createWriteStream, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {promisify} from 'node:util';
import {chromium} from 'playwright-core';

const execFileAsync = promisify(execFile);
const POLL_MS = 50;
const SINK = 'vorla_e2e';

let passedChecks = 0;

// Runs one named check of a test script and reports it; a failure ends the script.
export async function check(name, body) {
  await body();
  passedChecks += 1;
  console.log(`ok - ${name}`);
}

export function reportChecks() {
  console.log(`${passedChecks} passed, 0 failed`);
}

// The command line of a test script that takes the program and the artefacts folder.
export function programAndArtefacts(script) {
  const [vorla, artefacts] = process.argv.slice(2);
  if (!vorla || !artefacts)
    throw new Error(`usage: node ${script} <path to vorla> <artefacts folder>`);
  if (!existsSync(vorla))
    throw new Error(`no vorla at ${vorla}`);
  return {vorla, artefacts};
}

// Polls `probe` until it returns a truthy value; fails naming `what` after `timeoutMs`.
export async function waitFor(probe, what, timeoutMs = 30000, pollMs = POLL_MS) {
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
    await new Promise((resolve) => setTimeout(resolve, pollMs));
  }
}

// A failure text without the durations that curl puts into it ("after 5 ms"), which differ
// from one try to the next.
export function withoutDurations(text) {
  return text.replace(/after \d+ ms/g, 'after … ms');
}

// Connects to the program's web engine over the DevTools protocol.
export function connectToPages(desktop) {
  return waitFor(
      () => chromium.connectOverCDP(`http://127.0.0.1:${desktop.debugPort}`, {noDefaults: true}),
      'the DevTools endpoint');
}

// The two pages, by the window label their bridge reports.
export async function pagesByLabel(browser) {
  return waitFor(async () => {
    const pages = browser.contexts().flatMap((context) => context.pages());
    const labels = await Promise.all(
        pages.map((page) => page.evaluate(() => window.vorla?.label).catch(() => undefined)));
    const byLabel = Object.fromEntries(labels.map((label, i) => [label, pages[i]]));
    return byLabel.main && byLabel.overlay ? byLabel : undefined;
  }, 'both pages to connect to the bridge');
}

// The main window once it shows, given the focus as a user's click would: its X window,
// the browser connected to the program, and its page.
export async function focusedMainWindow(desktop) {
  const mainWindow = await waitFor(() => desktop.mainWindow(), 'the main window', 30000);
  const browser = await connectToPages(desktop);
  const {main} = await pagesByLabel(browser);
  await desktop.x('xdotool', 'windowactivate', '--sync', mainWindow.id);
  return {mainWindow, browser, main};
}

// Calls a window command from `page`: {ok: true, value} or {ok: false, error} with the
// error's text.
export function invoke(page, name, args = {}) {
  return page.evaluate(
      ([name, args]) => window.vorla.invoke(name, args).then(
          (value) => ({ok: true, value}), (error) => ({ok: false, error: error.message})),
      [name, args]);
}

// Delivers an event to `page` the way Qt's web channel does: a signal message of the
// `bridge` object on the channel's transport. The page's channel client knows the index of
// the bridge's `event` signal but does not show it, so the message goes out once for every
// index a small object can have; only the `event` signal's callback takes it (the `reply`
// callback ignores a reply it did not ask for).
export function sendEvent(page, name, payload) {
  return page.evaluate(([name, payloadJson]) => {
    for (let signal = 0; signal < 64; ++signal) {
      qt.webChannelTransport.onmessage(
          {data: JSON.stringify({type: 1, object: 'bridge', signal, args: [name, payloadJson]})});
    }
  }, [name, JSON.stringify(payload)]);
}

const axeSource = readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');

// The serious and critical accessibility violations axe-core finds in `page` as it is now,
// each as "rule: target, target". axe runs in the page through the DevTools protocol, which
// the page's content security policy does not restrict.
export async function accessibilityViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe !== 'undefined')))
    await page.evaluate(axeSource);
  const violations = await page.evaluate(
      () => window.axe.run(document, {resultTypes: ['violations']}).then((result) => result.violations.map(
          (v) => ({id: v.id, impact: v.impact, targets: v.nodes.map((n) => n.target.join(' '))}))));
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.targets.join(', ')}`);
}

const APPEARANCES = [['dark', 'rgb(30, 30, 32)'], ['light', 'rgb(242, 242, 244)']];

// Shows `page` in the dark and then in the light appearance, keeps a picture of the window
// `windowId` in each as `<name>-dark.png` and `<name>-light.png`, and returns the serious
// accessibility violations found in either.
export async function pictureInBothAppearances(desktop, page, windowId, name) {
  const violations = [];
  const pageBackground = () => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  for (const [scheme, background] of APPEARANCES) {
    await page.emulateMedia({colorScheme: scheme});
    await waitFor(async () => (await pageBackground()) === background, `the ${scheme} appearance`, 5000);
    await new Promise((resolve) => setTimeout(resolve, 400));  // let transitions end and the window repaint
    await desktop.screenshot(`${name}-${scheme}.png`, windowId);
    violations.push(...(await accessibilityViolations(page)).map((violation) => `${scheme}: ${violation}`));
  }
  await page.emulateMedia({colorScheme: null});
  return violations;
}

// The settings file of the program's data folder, once there is one.
export function savedSettings(desktop) {
  return waitFor(() => {
    const file = join(desktop.dataDir, 'settings.json');
    return existsSync(file) && JSON.parse(readFileSync(file, 'utf8'));
  }, 'the settings to be saved');
}

// Leaves the introduction by its button `name` ("Hopp over" or "Ferdig"); resolves to the
// settings file once the shell shows.
export async function leaveIntroduction(desktop, page, name) {
  await clickElement(page, 'button', name);
  await waitFor(() => page.evaluate(() => document.querySelector('.shell') !== null), 'the shell');
  return savedSettings(desktop);
}

// Clicks the centre of the element that `selector` and, if given, its text pick, with the
// real pointer of the page, once it is scrolled into view.
export async function clickElement(page, selector, text) {
  const box = await waitFor(() => page.evaluate(([selector, text]) => {
    const element = [...document.querySelectorAll(selector)].find(
        (e) => text === undefined || e.textContent === text);
    if (!element)
      return undefined;
    element.scrollIntoView({block: 'center'});
    const rect = element.getBoundingClientRect();
    return {x: rect.x + rect.width / 2, y: rect.y + rect.height / 2};
  }, [selector, text]), `${selector} ${text ?? ''} to be there`, 10000);
  await page.mouse.click(box.x, box.y);
}

// A loopback port that nothing listens on now.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Xvfb on a free display number; what it writes goes to `log`, so that a full pipe never
// stops the X server.
function startDisplay(log) {
  return new Promise((resolve, reject) => {
    const xvfb = spawn(
        'Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
        {stdio: ['ignore', 'ignore', 'pipe', 'pipe']});
    xvfb.stderr.pipe(log, {end: false});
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

// PulseAudio with one null sink whose monitor is the default source: what is played into
// the sink is what the program hears. ALSA programs reach it through the pulse plugin.
// `folder` holds its socket and state, `env` is the environment to start it in, and the
// daemon is started with `start` (spawn's signature) and kept in `children`. Resolves to
// the environment variables that reach it.
export async function startSoundServer(folder, {env, artefacts, children, start = spawn}) {
  mkdirSync(join(folder, 'alsa'), {recursive: true});
  writeFileSync(join(folder, 'server.pa'), [
    `load-module module-native-protocol-unix auth-anonymous=1 socket=${join(folder, 'native')}`,
    `load-module module-null-sink sink_name=${SINK} rate=48000 channels=2`,
    `set-default-sink ${SINK}`,
    `set-default-source ${SINK}.monitor`,
    '',
  ].join('\n'));
  writeFileSync(
      join(folder, 'alsa', 'asoundrc'), 'pcm.!default { type pulse }\nctl.!default { type pulse }\n');
  const soundEnv = {
    PULSE_SERVER: `unix:${join(folder, 'native')}`,
    PULSE_RUNTIME_PATH: folder,
    PULSE_STATE_PATH: folder,
    XDG_CONFIG_HOME: folder,
  };
  const daemon = start(
      'pulseaudio',
      [
        '-n', `--file=${join(folder, 'server.pa')}`, '--daemonize=no', '--exit-idle-time=-1',
        '--use-pid-file=no', '--system=no', `--log-target=file:${join(artefacts, 'pulseaudio.log')}`
      ],
      {env: {...env, ...soundEnv}, stdio: 'ignore'});
  children.push(daemon);
  await waitFor(
      () => execFileAsync('pactl', ['info'], {env: {...env, ...soundEnv}}).then(() => true),
      'the sound server', 20000);
  return soundEnv;
}

// Plays `file` into the microphone of the sound server that `env` reaches; resolves when
// it has been played.
export async function playIntoMicrophone(env, file) {
  await execFileAsync('paplay', [`--device=${SINK}`, file], {env});
}

export class Desktop {
  // `settings`, when given, is written to the data folder's settings.json first; the app's
  // output goes to `logName` among the artefacts.
  // `prepare`, when given, is called with the data folder before vorla starts. With `sound`,
  // a PulseAudio server of the session's own plays the microphone (see playIntoMicrophone).
  // `session` is 'tray' (icewm with its system tray), 'no-tray' (icewm without one) or
  // 'bare' (the X server alone: no window manager, no tray). `env` adds to (or replaces)
  // the program's environment.
  static async start({
    vorla,
    artefacts,
    settings,
    prepare,
    sound = false,
    session = 'tray',
    logName = 'vorla.log',
    env = {},
  }) {
    mkdirSync(artefacts, {recursive: true});
    const root = mkdtempSync(join(tmpdir(), 'vorla-e2e-'));
    const desktop = new Desktop(root, artefacts);
    if (settings) {
      mkdirSync(desktop.dataDir);
      writeFileSync(join(desktop.dataDir, 'settings.json'), JSON.stringify(settings, null, 2));
    }
    try {
      await prepare?.(desktop.dataDir);
      await desktop.#startSession(
          createWriteStream(join(artefacts, logName.replace(/\.log$/, '-desktop.log'))), session);
      if (sound)
        await desktop.#startSoundServer();
      await desktop.#startVorla(vorla, logName, env);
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

  // The X server and, unless the session is bare, the window manager, whose output goes to
  // `log`. A window manager that ends before it manages the display is started again.
  async #startSession(log, session) {
    const {process: xvfb, display} = await startDisplay(log);
    this.children.push(xvfb);
    this.display = display;
    if (session === 'bare')
      return;
    const icewmArguments = [];
    if (session === 'no-tray') {
      const preferences = join(this.root, 'icewm-preferences');
      writeFileSync(preferences, 'TaskBarEnableSystemTray=0\n');
      icewmArguments.push(`--config=${preferences}`);
    }
    const startIcewm = () => {
      const icewm = spawn(
          'icewm', icewmArguments, {env: this.#sessionEnv(), stdio: ['ignore', 'pipe', 'pipe']});
      icewm.stdout.pipe(log, {end: false});
      icewm.stderr.pipe(log, {end: false});
      icewm.once('error', (error) => log.write(`cannot start icewm: ${error.message}\n`));
      icewm.once('exit', (code, signal) => log.write(`icewm ended with ${code ?? signal}\n`));
      this.children.push(icewm);
      return icewm;
    };
    let icewm = startIcewm();
    await waitFor(async () => {
      if (icewm.exitCode !== null || icewm.signalCode !== null)
        icewm = startIcewm();
      const out = await this.x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK');
      return out.includes('window id');
    }, 'icewm to manage the display', 60000);
  }

  async #startVorla(vorla, logName, extraEnv) {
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
      ...extraEnv,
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

  async #startSoundServer() {
    this.soundEnv = await startSoundServer(
        join(this.root, 'pulse'), {env: this.#sessionEnv(), artefacts: this.artefacts, children: this.children});
  }

  // Plays `file` into the microphone; resolves when it has been played.
  async playIntoMicrophone(file) {
    await playIntoMicrophone(this.#sessionEnv(), file);
  }

  #sessionEnv() {
    const env = {
      ...process.env,
      ...this.soundEnv,
      HOME: this.home,
      XDG_RUNTIME_DIR: this.root,
      QT_QPA_PLATFORM: 'xcb'
    };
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

  // A real text window to paste into: an xterm that writes every byte it receives to a
  // file, with Ctrl+V pasting the clipboard. It has the focus when this resolves; `text()`
  // gives what reached it since.
  async openTextWindow() {
    const record = join(this.root, 'typed');
    const idFile = join(this.root, 'text-window-id');
    const shell = `echo $WINDOWID > '${idFile}'; stty raw -echo; exec cat > '${record}'`;
    const xterm = spawn(
        'xterm',
        [
          '-u8', '-geometry', '80x24+0+0', '-xrm',
          'XTerm*VT100.translations: #override Ctrl<Key>v: insert-selection(CLIPBOARD)', '-e', 'sh',
          '-c', shell
        ],
        {env: this.#sessionEnv(), stdio: 'ignore'});
    this.children.push(xterm);
    const id = await waitFor(() => readFileSync(idFile, 'utf8').trim(), 'the text window', 20000);
    await this.x('xdotool', 'windowactivate', '--sync', id);
    const typed = () => readFileSync(record, 'utf8');
    await this.x('xdotool', 'key', 'period');
    await waitFor(() => typed().length > 0, 'the text window to take keys', 20000);
    const probe = typed().length;
    return {id, text: () => typed().slice(probe)};
  }

  // A picture of the whole screen, or of one window given its id.
  async screenshot(name, windowId = 'root') {
    const file = join(this.artefacts, name);
    await this.x('import', '-window', windowId, file);
    return file;
  }

  async overlayWindow() {
    return (await this.windows()).find((w) => w.width === 260 && w.height === 60);
  }

  stop() {
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null)
        child.kill('SIGKILL');
    }
    rmSync(this.root, {recursive: true, force: true});
  }
}
