// The overview's activity chart: words per local calendar day over the last 14 days.
import type {DayStats} from '../types';

export const CHART_DAYS = 14;
const CHART_HEIGHT_PX = 56;
const WEEKDAYS = ['sø', 'ma', 'ti', 'on', 'to', 'fr', 'lø'];

export interface ChartDay {
  key: string;  // the local date, YYYY-MM-DD
  words: number;
  weekday: string;
  today: boolean;
  heightPx: number;
}

// The local date of `date` as YYYY-MM-DD.
function dayKey(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

// The 14 days ending with the local day of `now`, oldest first. Each day is taken at local
// noon, so that a daylight-saving change never moves it to a neighbouring date.
export function chartDays(days: Record<string, DayStats>, now: Date): ChartDay[] {
  const dates = Array.from({length: CHART_DAYS}, (_, i) =>
    new Date(now.getFullYear(), now.getMonth(), now.getDate() - (CHART_DAYS - 1 - i), 12));
  const words = dates.map((date) => days[dayKey(date)]?.words ?? 0);
  const peak = Math.max(1, ...words);
  return dates.map((date, i) => {
    const value = words[i] ?? 0;
    return {
      key: dayKey(date),
      words: value,
      weekday: WEEKDAYS[date.getDay()] ?? '',
      today: i === CHART_DAYS - 1,
      heightPx: Math.max(3, Math.round((value / peak) * CHART_HEIGHT_PX)),
    };
  });
}
