import type {Bridge} from '../bridge';
import {Card, Row} from './blocks';

// Where the microphone is allowed, on each system.
const MICROPHONE_HINTS: Record<string, string> = {
  macOS: 'macOS spør første gang.',
  Windows: 'Sjekk at Windows tillater mikrofon for skrivebordsapper.',
};
const OTHER_MICROPHONE_HINT = 'Mikrofonen velges i lydinnstillingene til systemet.';

interface PermissionRowsProps {
  bridge: Bridge;
  os: string;
  accessibility: boolean | null;
}

function run(bridge: Bridge, command: 'open_microphone_settings' | 'request_accessibility') {
  bridge.invoke(command).catch((error: unknown) => console.error(`${command} failed:`, error));
}

// The microphone, and Accessibility access where the system has such a thing.
export function PermissionRows({bridge, os, accessibility}: PermissionRowsProps) {
  return (
    <Card>
      <Row
        label="Mikrofon"
        hint={`Tar opp stemmen din mens du holder tasten. ${MICROPHONE_HINTS[os] ?? OTHER_MICROPHONE_HINT}`}
      >
        <button type="button" class="button" onClick={() => run(bridge, 'open_microphone_settings')}>
          Åpne innstillinger
        </button>
      </Row>
      {accessibility !== null && (
        <Row label="Tilgjengelighet" hint="Lytter etter hurtigtasten og limer inn teksten.">
          {accessibility ? (
            <span class="granted">Gitt</span>
          ) : (
            <button type="button" class="button primary" onClick={() => run(bridge, 'request_accessibility')}>
              Gi tilgang
            </button>
          )}
        </Row>
      )}
    </Card>
  );
}
