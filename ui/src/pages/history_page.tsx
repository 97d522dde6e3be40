import {useState} from 'preact/hooks';

import {formatAudioSeconds, formatDateTime} from '../format';
import type {HistoryEntry} from '../types';
import {FailureLine, useFailureNotices} from './failure_notice';
import {filterHistory} from './history_filter';
import type {PageProps} from './page_props';
import {useForAWhile} from './use_for_a_while';

const COPIED_FOR_MS = 1500;
const COPY_FAILED = 'Kunne ikke kopiere teksten.';
const CLEAR_FAILED = 'Kunne ikke tømme historikken.';

function CopyButton({text, onCopy}: {text: string; onCopy: (copying: Promise<void>) => Promise<boolean>}) {
  const [copied, setCopied] = useForAWhile<true>(COPIED_FOR_MS);
  const copy = () => onCopy(navigator.clipboard.writeText(text)).then((done) => done && setCopied(true));
  return (
    <button type="button" class="button small" onClick={copy}>
      {copied ? 'Kopiert' : 'Kopier'}
    </button>
  );
}

function EntryCard({entry}: {entry: HistoryEntry}) {
  const [showRaw, setShowRaw] = useState(false);
  const {failure, watch} = useFailureNotices();
  const edited = entry.raw !== entry.formatted;
  return (
    <article class="card entry">
      <p class="entry-text">{entry.formatted}</p>
      {edited && showRaw && (
        <blockquote class="entry-raw">
          <span class="entry-raw-label">Rå</span>
          {entry.raw}
        </blockquote>
      )}
      <div class="entry-meta">
        <span>
          {[
            formatDateTime(entry.date),
            formatAudioSeconds(entry.audio_seconds),
            `${entry.transcribe_ms} ms tale`,
            `${entry.format_ms} ms tekst`,
          ].join(' · ')}
        </span>
        <span class="entry-actions">
          {edited && (
            <button type="button" class="button ghost small" onClick={() => setShowRaw(!showRaw)}>
              {showRaw ? 'Skjul råtekst' : 'Vis råtekst'}
            </button>
          )}
          <CopyButton text={entry.formatted} onCopy={(copying) => watch(copying, COPY_FAILED)} />
        </span>
      </div>
      <FailureLine failure={failure} />
    </article>
  );
}

// A failed clear keeps the confirmation open.
function ClearControl({onClear}: {onClear: () => Promise<boolean>}) {
  const [confirming, setConfirming] = useState(false);
  if (!confirming) {
    return (
      <button type="button" class="button" onClick={() => setConfirming(true)}>
        Tøm
      </button>
    );
  }
  return (
    <>
      <button type="button" class="button danger" onClick={() => onClear().then((done) => done && setConfirming(false))}>
        Tøm alt
      </button>
      <button type="button" class="button" onClick={() => setConfirming(false)}>
        Avbryt
      </button>
    </>
  );
}

// "Historikk": every dictation, newest first, with search, copy and clearing.
export function HistoryPage({bridge, history, reloadHistory}: PageProps) {
  const [search, setSearch] = useState('');
  const {failure, watch} = useFailureNotices();
  if (history.length === 0)
    return <p class="empty-note">Ingen dikteringer enda.</p>;
  const shown = filterHistory(history, search);
  const clear = () => watch(bridge.invoke('clear_history').then(reloadHistory), CLEAR_FAILED);
  return (
    <>
      <div class="toolbar">
        <input
          type="search"
          class="search"
          aria-label="Søk i dikteringer"
          placeholder="Søk i dikteringer"
          value={search}
          onInput={(event) => setSearch(event.currentTarget.value)}
        />
        <ClearControl onClear={clear} />
      </div>
      <FailureLine failure={failure} />
      {shown.length === 0 ? (
        <p class="empty-note">Ingen treff.</p>
      ) : (
        shown.map((entry) => <EntryCard key={entry.id} entry={entry} />)
      )}
    </>
  );
}
