// Updating the real, installed vorla: it is laid out with `cmake --install` in a folder of
// its own, finds a newer version on a local update host over HTTPS, installs the signed
// package through `install_update` and starts again as the new program, in the same process.
// usage: node update.mjs <build folder> <make_test_models> <shared folder> <artefacts folder>
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {createServer} from 'node:https';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {promisify} from 'node:util';

import {modelInstaller} from './dictation_setup.mjs';
import {check, connectToPages, Desktop, invoke, pagesByLabel, reportChecks, waitFor} from './harness.mjs';

const execFileAsync = promisify(execFile);
const [build, makeTestModels, shared, artefacts] = process.argv.slice(2);
if (!artefacts || !existsSync(join(build, 'cmake_install.cmake')))
  throw new Error('usage: node update.mjs <build folder> <make_test_models> <shared> <artefacts>');

const NEW_VERSION = '99.0.0';
const SERVER_LIFETIME_MS = 150000;

const run = (program, ...args) => execFileAsync(program, args);

// A certificate authority and a certificate for 127.0.0.1 that it signed.
async function makeCertificates(folder) {
  const file = (name) => join(folder, name);
  const newKey = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  await run('openssl', 'req', '-x509', ...newKey, '-keyout', file('ca.key'), '-out', file('ca.pem'),
            '-days', '2', '-subj', '/CN=Vorla e2e CA', '-addext', 'basicConstraints=critical,CA:TRUE');
  await run('openssl', 'req', ...newKey, '-keyout', file('server.key'), '-out', file('server.csr'),
            '-subj', '/CN=127.0.0.1');
  writeFileSync(file('server.ext'), 'subjectAltName=IP:127.0.0.1\n');
  await run('openssl', 'x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey',
            file('ca.key'), '-CAcreateserial', '-days', '2', '-out', file('server.pem'),
            '-extfile', file('server.ext'));
  return {authority: file('ca.pem'), key: readFileSync(file('server.key')),
          cert: readFileSync(file('server.pem'))};
}

// The new version's program folder: the same top-level names as the installed one, and a
// program that writes its process id and arguments to VORLA_E2E_STARTED and ends.
function makeNewProgram(folder) {
  mkdirSync(join(folder, 'bin'), {recursive: true});
  mkdirSync(join(folder, 'lib', 'vorla'), {recursive: true});
  mkdirSync(join(folder, 'share', 'vorla'), {recursive: true});
  writeFileSync(join(folder, 'bin', 'vorla'),
                '#!/bin/sh\nprintf \'%s\\n\' "$$" "$0" "$@" > "$VORLA_E2E_STARTED"\n');
  chmodSync(join(folder, 'bin', 'vorla'), 0o755);
  writeFileSync(join(folder, 'share', 'vorla', 'version'), NEW_VERSION);
  writeFileSync(join(folder, 'vorla-program-folder'), '');
}

// Serves the files of `folder` on 127.0.0.1 over HTTPS, for a bounded time.
async function serve(folder, tls) {
  const server = createServer(tls, (request, response) => {
    const path = join(folder, decodeURIComponent(request.url.slice(1)));
    if (request.url.includes('..') || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': 'application/octet-stream'});
    response.end(readFileSync(path));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  setTimeout(() => server.close(), SERVER_LIFETIME_MS).unref();
  return {server, url: `https://127.0.0.1:${server.address().port}`};
}

await check('the installed vorla installs a signed update and starts again as the new program', async () => {
  const root = mkdtempSync(join(tmpdir(), 'vorla-update-'));
  let desktop;
  let host;
  try {
    const installed = join(root, 'installed', 'vorla');
    await run('cmake', '--install', build, '--prefix', installed);
    const program = join(installed, 'bin', 'vorla');

    const keys = join(root, 'keys');
    mkdirSync(keys);
    await run('minisign', '-G', '-W', '-p', join(keys, 'release.pub'), '-s', join(keys, 'release.key'));
    const tls = await makeCertificates(keys);

    const published = join(root, 'published');
    const newProgram = join(root, 'new');
    mkdirSync(published);
    makeNewProgram(newProgram);
    const packageFile = join(published, `vorla-${NEW_VERSION}.tar.gz`);
    await run('tar', '-czf', packageFile, '-C', newProgram, '.');
    await run('minisign', '-S', '-s', join(keys, 'release.key'), '-m', packageFile, '-x',
              `${packageFile}.minisig`, '-t', `vorla ${NEW_VERSION}`);
    host = await serve(published, tls);
    writeFileSync(join(published, 'latest.json'), JSON.stringify({
      version: NEW_VERSION,
      notes: 'e2e',
      platforms: {
        'linux-x86_64': {
          url: `${host.url}/vorla-${NEW_VERSION}.tar.gz`,
          signature: readFileSync(`${packageFile}.minisig`).toString('base64'),
        },
      },
    }));

    const started = join(root, 'started');
    desktop = await Desktop.start({
      vorla: program,
      artefacts,
      logName: 'vorla-update.log',
      settings: {onboarded: true, model: 'small', play_sounds: false},
      prepare: modelInstaller(makeTestModels, shared),
      env: {
        VORLA_UPDATE_ENDPOINT: `${host.url}/latest.json`,
        VORLA_UPDATE_PUBLIC_KEY: readFileSync(join(keys, 'release.pub')).toString('base64'),
        VORLA_CA_BUNDLE: tls.authority,
        VORLA_E2E_STARTED: started,
        no_proxy: '127.0.0.1',
      },
    });
    const browser = await connectToPages(desktop);
    const pages = await pagesByLabel(browser);
    await waitFor(async () => {
      const reply = await invoke(pages.main, 'get_status');
      return reply.ok && reply.value.status.kind === 'idle';
    }, 'the setup to end', 60000);

    const checked = await invoke(pages.main, 'check_update');
    assert.equal(checked.ok, true, checked.error);
    assert.equal(checked.value.available, NEW_VERSION);
    assert.deepEqual((await invoke(pages.main, 'update_state')).value, checked.value);

    // The program is replaced before it can answer, so no reply is waited for.
    invoke(pages.main, 'install_update').catch(() => {});
    const record = await waitFor(
        () => existsSync(started) && readFileSync(started, 'utf8').split('\n'),
        'the new program to start', 60000);
    const [pid, argv0, ...args] = record;
    assert.equal(Number(pid), desktop.vorla.pid, 'the new program runs in the same process');
    assert.equal(argv0, program);
    assert.deepEqual(args.filter((arg) => arg !== ''), []);
    const {code} = await desktop.exited;
    assert.equal(code, 0, 'the process ended with the new program');
    await browser.close().catch(() => {});

    assert.equal(readFileSync(join(installed, 'share', 'vorla', 'version'), 'utf8'), NEW_VERSION);
    assert.deepEqual(readdirSync(join(root, 'installed')), ['vorla'], 'no staging or old copy is left');
    const log = readFileSync(join(artefacts, 'vorla-update.log'), 'utf8');
    assert.match(log, new RegExp(`installed ${NEW_VERSION.replace(/\./g, '\\.')}, restarting`));
    assert.match(log, /starting \S+\/bin\/vorla again/);
  } finally {
    host?.server.close();
    desktop?.stop();
    rmSync(root, {recursive: true, force: true});
  }
});

reportChecks();
