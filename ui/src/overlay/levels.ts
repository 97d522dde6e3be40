// The overlay's level meter: the last six input levels, each drawn as a bar.

const BAR_COUNT = 6;
export const SILENT_LEVELS: readonly number[] = Array.from({length: BAR_COUNT}, () => 0);

// Height in percent of the bar band for a linear input level (1 is full scale): 15 % at
// −50 dBFS and below, 100 % at −20 dBFS and above, linear in decibels between.
export function barHeightPercent(level: number): number {
  const usable = Number.isFinite(level) ? Math.max(level, 0.000001) : 0.000001;
  const decibels = 20 * Math.log10(usable);
  return 15 + 85 * Math.min(Math.max((decibels + 50) / 30, 0), 1);
}

// Drops the oldest level and appends `level`; anything that is not a number reads as silence.
export function pushLevel(levels: readonly number[], level: unknown): number[] {
  return [...levels.slice(1), typeof level === 'number' ? level : 0];
}
