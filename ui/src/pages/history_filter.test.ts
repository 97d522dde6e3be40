import {expect, it} from 'vitest';

import type {HistoryEntry} from '../types';
import {filterHistory} from './history_filter';

const entry = (id: string, formatted: string, raw: string): HistoryEntry => ({
  id, formatted, raw, date: '2026-12-15T08:00:00Z', app_name: null, audio_seconds: 1, transcribe_ms: 1, format_ms: 1,
});
const entries = [
  entry('a', 'Hei på deg.', 'hei på deg'),
  entry('b', 'Møte klokka ti.', 'HEIA møte klokka ti'),
  entry('c', 'Ingenting her.', 'ingenting her'),
];
const ids = (search: string) => filterHistory(entries, search).map((e) => e.id);

it.each([
  [' HEI ', ['a', 'b']],  // trimmed, any case, in the cleaned or the raw text
  ['hei på', ['a']],
  ['KLOKKA TI.', ['b']],
  ['', ['a', 'b', 'c']],
  ['   ', ['a', 'b', 'c']],
  ['xyz', []],
])('the search %j finds %j', (search, expected) => {
  expect(ids(search)).toEqual(expected);
});
