import {useState} from 'preact/hooks';

import {Card, CardHint, ChoiceRow, KeyCap, Lead, SETTING_NOT_SAVED} from '../pages/blocks';
import {FailureLine, useFailureNotices} from '../pages/failure_notice';
import {hotkeyLabel, type PageProps} from '../pages/page_props';
import {PermissionRows} from '../pages/permission_rows';
import {PRIVACY_LEAD} from '../pages/permissions_page';
import {notReadyReason} from './dictation_readiness';
import {StatusPill, type StatusPillProps} from './status_pill';

type OnboardingProps = PageProps & Omit<StatusPillProps, 'status'>;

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

// On the last step: that dictation cannot work yet, and why.
function NotReady({reason}: {reason: string}) {
  return (
    <div class="not-ready">
      <p class="not-ready-line">Vorla kan ikke diktere ennå.</p>
      <p class="not-ready-reason">{reason}</p>
    </div>
  );
}

function StepContent(props: OnboardingProps & {step: number}) {
  const {step, bridge, platform, settings, save, accessibility, history} = props;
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
    default: {
      const reason = notReadyReason(props.status, props.hotkeyError);
      return (
        <>
          <Lead>Klikk i et tekstfelt i et annet program først, så vises teksten der.</Lead>
          {reason !== null && <NotReady reason={reason} />}
          <div class="try-box">
            Hold <KeyCap label={hotkeyLabel(platform, settings.hotkey)} large /> og si noe.
          </div>
          {history.length > 0 && <p class="worked">Det funket.</p>}
        </>
      );
    }
  }
}

// The three steps a new user goes through before the shell: the hotkey, the permissions,
// and a first dictation, with the live status above them, since the first start downloads
// the speech model meanwhile. Skipping or finishing saves that the user has been through it.
export function Onboarding(props: OnboardingProps) {
  const [step, setStep] = useState(1);
  const finishing = useFailureNotices();
  const finish = () => void finishing.watch(props.save({onboarded: true}), SETTING_NOT_SAVED);
  const last = step === TITLES.length;
  return (
    <main class="onboarding">
      <div class="onboarding-column">
        <div class="onboarding-status">
          <StatusPill status={props.status} hotkeyError={props.hotkeyError} onRetry={props.onRetry} />
        </div>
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
        <FailureLine failure={finishing.failure} />
      </div>
    </main>
  );
}
