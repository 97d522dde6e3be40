import type {Settings} from '../types';

// Stands in for the introduction until its steps are built: it only lets the user finish.
export function Onboarding({save}: {save: (changes: Partial<Settings>) => void}) {
  return (
    <main class="onboarding">
      <div class="onboarding-column">
        <h1 class="onboarding-title">Velkommen til Vorla</h1>
        <div class="onboarding-actions">
          <button type="button" class="button primary" onClick={() => save({onboarded: true})}>
            Ferdig
          </button>
        </div>
      </div>
    </main>
  );
}
