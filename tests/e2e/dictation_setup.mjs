// What a real dictation needs on the test desktop: the crafted speech model under the
// catalogue's name and size, the real voice-activity model, and a speech sample to play
// into the microphone.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {copyFileSync, mkdirSync} from 'node:fs';
import {join} from 'node:path';
import {promisify} from 'node:util';

import {Desktop, invoke, waitFor} from './harness.mjs';

const execFileAsync = promisify(execFile);

// What the crafted model says, whatever it hears, once the voice-activity model has found
// speech; and the catalogue's names and sizes it has to match.
export const PHRASE = 'Dette er en prøve på norsk tale.';
const SMALL_MODEL = {file: 'ggml-nb-whisper-small-q5_0.bin', size: 175209680};
const VOICE_ACTIVITY_MODEL = 'ggml-silero-v5.1.2.bin';

// The real vorla on a desktop with a microphone, both models in its data folder, the small
// model chosen and Right Alt as the hotkey, after the introduction.
export function startDictationDesktop({vorla, makeTestModels, shared, artefacts, logName}) {
  return Desktop.start({
    vorla,
    artefacts,
    sound: true,
    logName,
    settings: {onboarded: true, model: 'small', hotkey: 'right_option', play_sounds: false},
    prepare: modelInstaller(makeTestModels, shared),
  });
}

// A `prepare` for Desktop.start that puts both models into the data folder.
export function modelInstaller(makeTestModels, shared) {
  return async (dataDir) => {
    const models = join(dataDir, 'models');
    mkdirSync(models, {recursive: true});
    await execFileAsync(makeTestModels, [
      'whisper', join(shared, 'fixtures', 'whisper-multilingual-vocab.bin'),
      join(models, SMALL_MODEL.file), '--size', String(SMALL_MODEL.size), PHRASE
    ]);
    copyFileSync(join(shared, 'fixtures', 'silero-vad-v6.2.0.bin'), join(models, VOICE_ACTIVITY_MODEL));
  };
}

// A clip of the real speech sample, by default its first four seconds, at the null sink's
// rate so nothing resamples it.
export async function speechSample(shared, artefacts, {start = 0, seconds = 4} = {}) {
  const speech = join(artefacts, 'speech.wav');
  mkdirSync(artefacts, {recursive: true});
  await execFileAsync('sox', [
    join(shared, 'fixtures', 'speech-en-16k.wav'), '-r', '48000', speech, 'trim', String(start),
    String(seconds)
  ]);
  return speech;
}

// Resolves once setup has found the models and loaded the speech model, as `page` (the main
// page) hears it; fails at once on an error status.
export function untilIdleAfterSetup(page) {
  return waitFor(async () => {
    const reply = await invoke(page, 'get_status');
    assert.notEqual(reply.value?.status.kind, 'error', JSON.stringify(reply));
    return reply.value?.status.kind === 'idle';
  }, 'the status to become idle', 60000);
}
