import {useEffect, useRef, useState} from 'preact/hooks';

import {Lead, SETTING_NOT_SAVED} from './blocks';
import {FailureLine, useFailureNotices} from './failure_notice';
import type {PageProps} from './page_props';

// "Ordliste": one term a line, saved when the field loses the focus and only if it changed.
// A change not yet saved is saved too when the page goes away, as it does on a navigate
// event while the field has the focus, which brings no blur.
export function VocabularyPage({settings, save}: PageProps) {
  const stored = settings.vocabulary;
  const [draft, setDraft] = useState(stored);
  const {failure, watch} = useFailureNotices();
  useEffect(() => setDraft(stored), [stored]);

  const unsaved = useRef({draft, stored, save});
  unsaved.current = {draft, stored, save};
  useEffect(
      () => () => {
        const {draft, stored, save} = unsaved.current;
        // The page is gone, so nothing is left to tell of a failure; the shell logs it.
        if (draft !== stored)
          save({vocabulary: draft}).catch(() => {});
      },
      []);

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
            void watch(save({vocabulary: draft}), SETTING_NOT_SAVED);
        }}
      />
      <FailureLine failure={failure} />
      <p class="page-footer">Lagres når du klikker utenfor.</p>
    </>
  );
}
