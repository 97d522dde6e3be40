import {describe, expect, it} from 'vitest';

import {statusText} from './status';
import type {Status} from './types';

describe('statusText', () => {
  const cases: [Status, string][] = [
    [{kind: 'downloading', progress: 0.4237, file: 'ggml-nb-whisper-large-q5_0.bin'}, 'Laster ned talemodell, 42 %'],
    [{kind: 'downloading', progress: 0.5, file: 'Qwen3-4B-Instruct-2507-Q4_K_M.gguf'}, 'Laster ned språkmodell, 50 %'],
    [{kind: 'downloading', progress: 0.125, file: 'llama-b10909-bin-ubuntu-x64.zip'}, 'Laster ned llama.cpp, 13 %'],
    // A .gguf file is the language model even when its name mentions llama.
    [{kind: 'downloading', progress: 0.994, file: 'tiny-llama.gguf'}, 'Laster ned språkmodell, 99 %'],
    // Rounded, where the tray truncates.
    [{kind: 'downloading', progress: 0.995, file: 'ggml-silero-v5.1.2.bin'}, 'Laster ned talemodell, 100 %'],
    [{kind: 'downloading', progress: 0.004, file: 'x.bin'}, 'Laster ned talemodell, 0 %'],
    [{kind: 'downloading', progress: null, file: 'x.bin'}, 'Laster ned talemodell, 0 %'],
    [{kind: 'loading'}, 'Laster talemodell'],
    [{kind: 'idle'}, 'Klar'],
    [{kind: 'paused'}, 'Pause'],
    [{kind: 'recording'}, 'Lytter'],
    [{kind: 'transcribing'}, 'Transkriberer'],
    [{kind: 'formatting'}, 'Formaterer'],
    [{kind: 'pasting'}, 'Limer inn'],
    [{kind: 'error', message: 'Fikk ikke startet mikrofonen. «Fant ingen mikrofon.»'},
     'Fikk ikke startet mikrofonen. «Fant ingen mikrofon.»'],
  ];
  it.each(cases)('%j reads %j', (status, text) => {
    expect(statusText(status)).toBe(text);
  });
});
