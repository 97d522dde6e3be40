// What the settings say about how long each speech model makes the user wait for the text
// of a 10 s dictation on this machine, from the core's measurement.
import type {OptionEntry, SpeedEstimates} from '../types';

// A wait above this is worth a warning and the advice of a smaller model.
const SLOW_WAIT_MS = 10000;

// "under 1 s for 10 s tale" below a second, else the wait in whole seconds:
// "omtrent 3 s for 10 s tale".
export function waitText(ms: number): string {
  return ms < 1000 ? 'under 1 s for 10 s tale' : `omtrent ${Math.round(ms / 1000)} s for 10 s tale`;
}

// The wait with `model` on the device it would run on: the graphics card when the user
// allows it and there is one, else the processor. Null when the model was not measured.
function waitMs(estimates: SpeedEstimates | null, model: string, useGpu: boolean): number | null {
  const speed = estimates?.models.find((entry) => entry.id === model);
  if (!speed)
    return null;
  return useGpu && speed.graphics_ms !== null ? speed.graphics_ms : speed.processor_ms;
}

// The models, each labelled with its wait after an en dash; one not measured keeps its
// plain label.
export function modelOptions(models: readonly OptionEntry[], estimates: SpeedEstimates | null,
                             useGpu: boolean): OptionEntry[] {
  return models.map((model) => {
    const ms = waitMs(estimates, model.id, useGpu);
    return ms === null ? model : {...model, label: `${model.label} – ${waitText(ms)}`};
  });
}

// What the chosen model's row says of its wait, `slow` when it warns; null when the model
// was not measured. The drop-down shows every model's wait, but a closed one may cut it off.
export function modelWaitHint(estimates: SpeedEstimates | null, model: string,
                              useGpu: boolean): {text: string; slow: boolean} | null {
  const ms = waitMs(estimates, model, useGpu);
  if (ms === null)
    return null;
  if (ms > SLOW_WAIT_MS)
    return {text: `Treg på denne maskinen: ${waitText(ms)}. En mindre modell gir raskere tekst.`, slow: true};
  const wait = waitText(ms);
  return {text: `${wait.charAt(0).toUpperCase()}${wait.slice(1)} på denne maskinen.`, slow: false};
}
