import {useEffect, useState} from 'preact/hooks';

import {Lead} from './blocks';
import type {PageProps} from './page_props';

// "Ordliste": one term a line, saved when the field loses the focus and only if it changed.
export function VocabularyPage({settings, save}: PageProps) {
  const stored = settings.vocabulary;
  const [draft, setDraft] = useState(stored);
  useEffect(() => setDraft(stored), [stored]);
  return (
    <>
      <Lead>Navn, kunder, fagord og forkortelser, ett per linje. Talegjenkjenningen får lista som kontekst.</Lead>
      <textarea
        class="vocabulary"
        aria-label="Ordliste"
        spellcheck={false}
        placeholder={'Ravo\nTjernvik\nWebflow'}
        value={draft}
        onInput={(event) => setDraft(event.currentTarget.value)}
        onBlur={() => {
          if (draft !== stored)
            save({vocabulary: draft});
        }}
      />
      <p class="page-footer">Lagres når du klikker utenfor.</p>
    </>
  );
}
