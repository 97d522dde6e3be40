import {describe, expect, it} from 'vitest';

import {barHeightPercent, pushLevel} from './levels';

describe('barHeightPercent', () => {
  it.each([
    [0, 15],
    [0.000001, 15],
    [10 ** (-50 / 20), 15],  // −50 dBFS
    [10 ** (-35 / 20), 57.5],  // half way in decibels
    [0.1, 100],  // −20 dBFS
    [1, 100],
    [Number.NaN, 15],
    [-0.5, 15],
  ])('level %d draws %d %%', (level, percent) => {
    expect(barHeightPercent(level)).toBeCloseTo(percent, 9);
  });
});

describe('pushLevel', () => {
  it('keeps the last six levels, oldest first', () => {
    let levels = [0, 0, 0, 0, 0, 0];
    for (const level of [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7])
      levels = pushLevel(levels, level);
    expect(levels).toEqual([0.2, 0.3, 0.4, 0.5, 0.6, 0.7]);
  });

  it('reads a payload that is not a number as silence', () => {
    expect(pushLevel([1, 1, 1, 1, 1, 1], null)).toEqual([1, 1, 1, 1, 1, 0]);
  });
});
