import {describe, expect, it} from 'vitest';

import {chartDays} from './chart';

// Local times in Europe/Oslo, where the tests run.
const at = (text: string) => new Date(text);

describe('chartDays', () => {
  it('takes the 14 local days ending today, oldest first, with 0 for missing days', () => {
    const days = chartDays({'2026-12-15': {words: 28}, '2026-12-10': {words: 14}, '2026-11-01': {words: 99}},
                           at('2026-12-15T00:30:00'));
    expect(days.map((day) => day.key)).toEqual([
      '2026-12-02', '2026-12-03', '2026-12-04', '2026-12-05', '2026-12-06', '2026-12-07', '2026-12-08',
      '2026-12-09', '2026-12-10', '2026-12-11', '2026-12-12', '2026-12-13', '2026-12-14', '2026-12-15',
    ]);
    expect(days.map((day) => day.words)).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0, 0, 28]);
    expect(days.map((day) => day.heightPx)).toEqual([3, 3, 3, 3, 3, 3, 3, 3, 28, 3, 3, 3, 3, 56]);
    expect(days.map((day) => day.today)).toEqual([...Array(13).fill(false), true]);
    // 2 December 2026 is a Wednesday.
    expect(days.map((day) => day.weekday).join(' ')).toBe('on to fr lø sø ma ti on to fr lø sø ma ti');
  });

  it('draws every bar 3 px high in a fortnight without words', () => {
    expect(chartDays({}, at('2026-12-15T12:00:00')).map((day) => day.heightPx)).toEqual(Array(14).fill(3));
  });

  it('crosses a month boundary and a change to summer time on local dates', () => {
    // Summer time began at 02:00 on 29 March 2026.
    const days = chartDays({'2026-03-29': {words: 5}, '2026-03-31': {words: 10}}, at('2026-04-02T23:59:00'));
    expect(days[0]?.key).toBe('2026-03-20');
    expect(days.at(-1)?.key).toBe('2026-04-02');
    expect(days.map((day) => day.key)).toContain('2026-03-29');
    expect(days.find((day) => day.key === '2026-03-29')).toMatchObject({words: 5, heightPx: 28, weekday: 'sø'});
    expect(days.find((day) => day.key === '2026-03-31')).toMatchObject({words: 10, heightPx: 56});
  });

  it('rounds bar heights against the busiest day', () => {
    const days = chartDays({'2026-12-14': {words: 3}, '2026-12-15': {words: 100}}, at('2026-12-15T08:00:00'));
    expect(days.slice(-2).map((day) => day.heightPx)).toEqual([3, 56]);  // 1.68 px is raised to 3
  });
});
