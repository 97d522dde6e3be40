// Numbers, durations and dates as the pages write them: Norwegian (nb-NO) unless a text
// says otherwise.

const WHOLE = new Intl.NumberFormat('nb-NO', {maximumFractionDigits: 0});
const ONE_DECIMAL_AT_MOST = new Intl.NumberFormat('nb-NO', {maximumFractionDigits: 1});
const SHORT_DATE_AND_TIME = new Intl.DateTimeFormat('nb-NO', {dateStyle: 'short', timeStyle: 'short'});

// A count, rounded to a whole number and grouped: "1 234".
export function formatCount(value: number): string {
  return WHOLE.format(Math.round(value));
}

// A duration of `minutes`: from 90 minutes on in hours with at most one decimal ("1,5 t"),
// below that in whole minutes ("89 min").
export function formatDuration(minutes: number): string {
  if (minutes >= 90)
    return `${ONE_DECIMAL_AT_MOST.format(minutes / 60)} t`;
  return `${formatCount(minutes)} min`;
}

// A history entry's time: short date and short time, "15.12.2026, 09:41".
export function formatDateTime(date: string): string {
  return SHORT_DATE_AND_TIME.format(new Date(date));
}

// Seconds of audio with exactly one decimal and a full stop: "12.0 s lyd".
export function formatAudioSeconds(seconds: number): string {
  return `${seconds.toFixed(1)} s lyd`;
}
