import {useState} from 'preact/hooks';

import {Card, CardHint, ChoiceRow, KeyCap, Lead} from '../pages/blocks';
import {hotkeyLabel, type PageProps} from '../pages/page_props';
import {PermissionRows} from '../pages/permission_rows';
import {PRIVACY_LEAD} from '../pages/permissions_page';

const TITLES = ['Velkommen til Vorla', 'Tillatelser', 'Prøv en diktering'] as const;

function StepMarkers({step}: {step: number}) {
  return (
    <div class="step-markers" aria-hidden="true">
      {TITLES.map((title, i) => (
        <span key={title} class={i < step ? 'step-marker lit' : 'step-marker'} />
      ))}
    </div>
  );
}

function StepContent({step, bridge, platform, settings, save, accessibility, history}: PageProps & {step: number}) {
  switch (step) {
    case 1:
      return (
        <>
          <Lead>Hold én tast, snakk, slipp. Teksten havner der markøren står.</Lead>
          <Card title="Hurtigtast">
            <ChoiceRow label="Hold inne" options={platform.hotkeys} value={settings.hotkey}
                       onChoose={(hotkey) => save({hotkey})} />
            <CardHint>{platform.hotkey_hint}</CardHint>
          </Card>
        </>
      );
    case 2:
      return (
        <>
          <Lead>{PRIVACY_LEAD}</Lead>
          <PermissionRows bridge={bridge} os={platform.os} accessibility={accessibility} />
        </>
      );
    default:
      return (
        <>
          <Lead>Klikk i et tekstfelt i et annet program først, så vises teksten der.</Lead>
          <div class="try-box">
            Hold <KeyCap label={hotkeyLabel(platform, settings.hotkey)} large /> og si noe.
          </div>
          {history.length > 0 && <p class="worked">Det funket.</p>}
        </>
      );
  }
}

// The three steps a new user goes through before the shell: the hotkey, the permissions,
// and a first dictation. Skipping or finishing saves that the user has been through it.
export function Onboarding(props: PageProps) {
  const [step, setStep] = useState(1);
  const finish = () => props.save({onboarded: true});
  const last = step === TITLES.length;
  return (
    <main class="onboarding">
      <div class="onboarding-column">
        <StepMarkers step={step} />
        <h1 class="onboarding-title">{TITLES[step - 1]}</h1>
        <StepContent {...props} step={step} />
        <div class="onboarding-actions">
          <button type="button" class="button ghost" onClick={finish}>
            Hopp over
          </button>
          <button type="button" class="button primary" onClick={last ? finish : () => setStep(step + 1)}>
            {last ? 'Ferdig' : 'Neste'}
          </button>
        </div>
      </div>
    </main>
  );
}
