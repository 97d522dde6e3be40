import {useEffect, useMemo} from 'preact/hooks';

import type {Bridge} from '../bridge';
import {useStoreState} from '../store';
import {Card, Row} from './blocks';
import {UpdateCardModel, type UpdateCardState} from './update_card_model';

// What the user should know before installing, on each system.
const INSTALL_HINTS: Record<string, string> = {
  macOS: 'Vorla starter på nytt etter oppdateringen, og macOS spør om mikrofontilgang på nytt fordi appen ikke er signert med en Apple-utviklerkonto.',
  Windows: 'Windows kan vise en blå advarselsskjerm under installasjonen fordi appen ikke er signert. Velg «Mer informasjon» og deretter «Kjør likevel».',
  Linux: 'Vorla starter på nytt etter oppdateringen. Pakken er signert av Vorla, og signaturen kontrolleres før noe blir installert.',
};

function hint({phase, error, info}: UpdateCardState): string {
  switch (phase) {
    case 'checking':
      return 'Ser etter oppdatering…';
    case 'up_to_date':
      return 'Du har den nyeste versjonen.';
    case 'failed':
      return error ?? '';
    default:
      return info.available ? `Versjon ${info.available} er klar.` : 'Vorla ser etter oppdateringer i bakgrunnen.';
  }
}

function ProgressBar({progress, available}: {progress: number; available: string | null}) {
  const percent = Math.round(progress * 100);
  const determinate = progress > 0;
  return (
    <div
      class={determinate ? 'progress' : 'progress indeterminate'}
      role="progressbar"
      aria-label={available ? `Laster ned oppdatering til versjon ${available}` : 'Laster ned oppdatering'}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={determinate ? percent : undefined}
    >
      <div class="progress-fill" style={determinate ? {width: `${percent}%`} : undefined} />
    </div>
  );
}

// "Oppdatering": the running version, a check or an install of the one found, and how far
// its download has come. It starts afresh, and checks, each time the page opens.
export function UpdateCard({bridge, os, version}: {bridge: Bridge; os: string; version: string}) {
  const model = useMemo(() => new UpdateCardModel(bridge, version), [bridge, version]);
  useEffect(() => model.open(window), [model]);
  const state = useStoreState(model);
  const {phase, info, progress} = state;
  const busy = phase === 'checking' || phase === 'installing';
  const installHint = info.available ? INSTALL_HINTS[os] : undefined;
  return (
    <Card title="Oppdatering">
      <Row label={`Vorla ${info.current}`} hint={hint(state)}>
        {info.available ? (
          <button type="button" class="button primary" disabled={busy} onClick={() => model.install()}>
            {phase === 'installing' ? 'Laster ned…' : `Oppdater til ${info.available}`}
          </button>
        ) : (
          <button type="button" class="button" disabled={busy} onClick={() => model.check()}>
            Se etter oppdatering
          </button>
        )}
      </Row>
      {phase === 'installing' && <ProgressBar progress={progress} available={info.available} />}
      {installHint && <p class="card-hint">{installHint}</p>}
    </Card>
  );
}
