// The overview's four figures and its footer, from the statistics.
import {formatCount, formatDuration} from '../format';
import type {Stats} from '../types';

// What a typist manages, against which the time saved is counted.
const TYPING_WORDS_PER_MINUTE = 40;

export interface Figure {
  value: string;
  label: string;
}

export function overviewFigures(stats: Stats): Figure[] {
  const minutes = stats.audio_seconds / 60;
  const wordsPerMinute = minutes > 0 ? stats.words / minutes : 0;
  const saved = Math.max(0, stats.words / TYPING_WORDS_PER_MINUTE - minutes);
  return [
    {value: formatCount(wordsPerMinute), label: 'ord i minuttet'},
    {value: formatCount(stats.words), label: 'ord skrevet'},
    {value: formatDuration(minutes), label: 'snakket'},
    {value: formatDuration(saved), label: 'spart mot tasting'},
  ];
}

export function overviewFooter(stats: Stats): string {
  const average = stats.dictations > 0 ? Math.round(stats.words / stats.dictations) : 0;
  return `${formatCount(stats.dictations)} dikteringer, ${formatCount(average)} ord i snitt per diktering. ` +
      `Tid spart regnes mot ${TYPING_WORDS_PER_MINUTE} ord i minuttet på tastaturet.`;
}
