import {describe, expect, it} from 'vitest';

import type {Stats} from '../types';
import {overviewFigures, overviewFooter} from './figures';

const stats = (dictations: number, words: number, audio_seconds: number): Stats =>
  ({dictations, words, audio_seconds, days: {}});
const values = (s: Stats) => overviewFigures(s).map((figure) => figure.value);

describe('the overview figures', () => {
  it('are labelled in order', () => {
    expect(overviewFigures(stats(0, 0, 0)).map((figure) => figure.label))
        .toEqual(['ord i minuttet', 'ord skrevet', 'snakket', 'spart mot tasting']);
  });

  it.each([
    // Nothing dictated yet: no division by zero.
    [stats(0, 0, 0), ['0', '0', '0 min', '0 min']],
    // 7 words in 4 s: 105 words a minute; typing them takes 10.5 s, so 6.5 s saved.
    [stats(1, 7, 4), ['105', '7', '0 min', '0 min']],
    // 5 400 s is 90 minutes; 6 000 words take 150 minutes to type, 60 saved.
    [stats(30, 6000, 5400), ['67', `6\u00a0000`, '1,5 t', '60 min']],
    [stats(30, 6000, 5340), ['67', `6\u00a0000`, '89 min', '61 min']],
    // Speaking slower than typing saves nothing.
    [stats(2, 20, 60), ['20', '20', '1 min', '0 min']],
  ])('%j read %j', (s, expected) => {
    expect(values(s)).toEqual(expected);
  });

  it('sum up in the footer, with the average rounded', () => {
    expect(overviewFooter(stats(3, 20, 30))).toBe(
        '3 dikteringer, 7 ord i snitt per diktering. Tid spart regnes mot 40 ord i minuttet på tastaturet.');
    expect(overviewFooter(stats(0, 0, 0))).toBe(
        '0 dikteringer, 0 ord i snitt per diktering. Tid spart regnes mot 40 ord i minuttet på tastaturet.');
  });
});
