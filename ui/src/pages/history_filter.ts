import type {HistoryEntry} from '../types';

// The entries whose cleaned or raw text contains the search text, trimmed, in any case.
export function filterHistory(entries: readonly HistoryEntry[], search: string): readonly HistoryEntry[] {
  const query = search.trim().toLowerCase();
  if (!query)
    return entries;
  return entries.filter(
      (entry) => entry.formatted.toLowerCase().includes(query) || entry.raw.toLowerCase().includes(query));
}
