import {describe, expect, it} from 'vitest';

import {formatAudioSeconds, formatCount, formatDateTime, formatDuration} from './format';

const NBSP = '\u00a0';

describe('formatDuration', () => {
  it.each([
    [0, '0 min'],
    [5340 / 60, '89 min'],
    [89.4, '89 min'],
    [89.6, '90 min'],
    [5400 / 60, '1,5 t'],
    [100, '1,7 t'],
    [120, '2 t'],
    [125, '2,1 t'],
    [60 * 1000, `1${NBSP}000 t`],
  ])('%d minutes read %j', (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });
});

describe('the other numbers', () => {
  it('groups counts the Norwegian way and rounds them', () => {
    expect(formatCount(0)).toBe('0');
    expect(formatCount(1234.5)).toBe(`1${NBSP}235`);
  });

  it('writes seconds of audio with one decimal and a full stop', () => {
    expect(formatAudioSeconds(12.04)).toBe('12.0 s lyd');
    expect(formatAudioSeconds(1234.56)).toBe('1234.6 s lyd');
    expect(formatAudioSeconds(0)).toBe('0.0 s lyd');
  });

  it('writes an entry\'s time as a local short date and time', () => {
    expect(formatDateTime('2026-12-15T08:41:00Z')).toBe('15.12.2026, 09:41');
    expect(formatDateTime('2026-07-01T21:59:00+00:00')).toBe('01.07.2026, 23:59');
  });
});
