import type {PlatformInfo, SpeedEstimates} from '../types';
import {Card, CardHint, ChoiceRow, KeyCap, Row, SwitchRow} from './blocks';
import {useFailureNotices} from './failure_notice';
import type {PageProps} from './page_props';
import {modelOptions, modelWaitHint} from './speed_estimates';
import {UpdateCard} from './update_card';

const GPU_HINT = 'Large trenger et skjermkort for å være rask.';
const NO_GPU_HINT = 'Fant ikke noe skjermkort å bruke. Talen gjenkjennes på prosessoren.';
const GPU_SLOWER_HINT = 'Skjermkortet ble målt tregere enn prosessoren på denne maskinen.';
const TEST_PASTE_FAILED = 'Kunne ikke starte testen.';
const LOCAL_MODEL_HINT =
  'Den lokale språkmodellen laster ned llama.cpp og Qwen3 4B første gang, og bruker skjermkortet ved siden av talemodellen.';

// The graphics card switch's hint: that there is no card comes first, then that the card
// was measured slower than the processor.
function gpuHint(platform: PlatformInfo, speedEstimates: SpeedEstimates | null): string {
  if (platform.gpu_device === null)
    return NO_GPU_HINT;
  return speedEstimates?.graphics_slower ? GPU_SLOWER_HINT : GPU_HINT;
}

// "Innstillinger": the hotkey, speech, text handling and updates.
export function SettingsPage({bridge, platform, settings, save, speedEstimates}: PageProps) {
  const testPaste = useFailureNotices();
  const modelWait = modelWaitHint(speedEstimates, settings.model, settings.use_gpu);
  return (
    <>
      <Card title="Hurtigtast">
        <ChoiceRow label="Hold inne" options={platform.hotkeys} value={settings.hotkey}
                   onChoose={(hotkey) => save({hotkey})} />
        {platform.hotkey_trigger !== null && (
          <Row label="Skrivebordet bruker">
            <KeyCap label={platform.hotkey_trigger} />
          </Row>
        )}
        <CardHint>{platform.hotkey_hint}</CardHint>
      </Card>
      <Card title="Tale">
        <ChoiceRow label="Du snakker" options={platform.languages} value={settings.language}
                   onChoose={(language) => save({language})} />
        <ChoiceRow label="Modell" options={modelOptions(platform.models, speedEstimates, settings.use_gpu)}
                   value={settings.model} onChoose={(model) => save({model})}
                   hint={modelWait && (modelWait.slow ? <span class="warning">{modelWait.text}</span> : modelWait.text)} />
        <SwitchRow
          label={platform.gpu_backend ? `Bruk skjermkortet (${platform.gpu_backend})` : 'Bruk skjermkortet'}
          hint={gpuHint(platform, speedEstimates)}
          checked={settings.use_gpu}
          onToggle={() => save({use_gpu: !settings.use_gpu})}
        />
        <CardHint>Bytte av modell eller skjermkort laster modellen på nytt.</CardHint>
      </Card>
      <Card title="Tekst">
        <ChoiceRow label="Rydding" options={platform.formatters} value={settings.formatter}
                   onChoose={(formatter) => save({formatter})} />
        <CardHint>{LOCAL_MODEL_HINT}</CardHint>
        <SwitchRow
          label="Lim inn der markøren står"
          checked={settings.paste_enabled}
          onToggle={() => save({paste_enabled: !settings.paste_enabled})}
        />
        <SwitchRow
          label="Legg tilbake det som lå på utklippstavlen"
          checked={settings.restore_clipboard}
          disabled={!settings.paste_enabled}
          onToggle={() => save({restore_clipboard: !settings.restore_clipboard})}
        />
        <SwitchRow
          label="Lyd ved start og stopp"
          checked={settings.play_sounds}
          onToggle={() => save({play_sounds: !settings.play_sounds})}
        />
        <Row label="Test innliming" hint="Trykk, klikk deg inn i et tekstfelt i et annet program, og vent."
             failure={testPaste.failure}>
          <button type="button" class="button"
                  onClick={() => void testPaste.watch(bridge.invoke('test_paste'), TEST_PASTE_FAILED)}>
            Lim inn om 3 sekunder
          </button>
        </Row>
      </Card>
      <UpdateCard bridge={bridge} os={platform.os} version={platform.version} />
    </>
  );
}
