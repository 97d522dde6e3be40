import {useEffect, useLayoutEffect, useRef, useState} from 'preact/hooks';

import type {Bridge} from '../bridge';
import {Icon} from '../icon';
import {statusText} from '../status';
import type {Status} from '../types';
import {barHeightPercent, pushLevel, SILENT_LEVELS} from './levels';
import {overlayMode, type OverlayMode} from './overlay_mode';

const CHECK = 'M2.5 6.5l2.5 2.5 4.5-5';
const CROSS = 'M3 3l6 6M9 3l-6 6';

// True once `visible` has held for one display frame, false at once when it ends: the
// pill is laid out hidden first, so that it animates in.
function useShownFromNextFrame(visible: boolean): boolean {
  const [shown, setShown] = useState(false);
  useLayoutEffect(() => {
    setShown(false);
    if (!visible)
      return undefined;
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, [visible]);
  return visible && shown;
}

// The last mode that was not hidden, so that the pill keeps its shape while it fades out.
function useLastShape(mode: OverlayMode): OverlayMode {
  const last = useRef<OverlayMode>('recording');
  if (mode !== 'hidden')
    last.current = mode;
  return last.current;
}

function Bars({levels}: {levels: readonly number[]}) {
  return (
    <span class="bars" aria-hidden="true">
      {levels.map((level, i) => (
        <span key={i} class="bar" style={{height: `${barHeightPercent(level)}%`}} />
      ))}
    </span>
  );
}

function PillContent({shape, levels}: {shape: OverlayMode; levels: readonly number[]}) {
  switch (shape) {
    case 'recording':
      return <Bars levels={levels} />;
    case 'working':
      return <span class="spinner" aria-hidden="true" />;
    case 'done':
      return <Icon path={CHECK} size={12} stroke={1.8} />;
    case 'error':
      return <Icon path={CROSS} size={12} stroke={1.8} />;
    case 'hidden':
      return null;
  }
}

// The overlay window: one small pill that shows, without taking the focus, that Vorla
// listens (with the level), works, is done or failed.
export function Overlay({bridge}: {bridge: Bridge}) {
  const [status, setStatus] = useState<Status>({kind: 'idle'});
  const [levels, setLevels] = useState<readonly number[]>(SILENT_LEVELS);

  useEffect(() => {
    const unlistenStatus = bridge.listen('status', (next) => {
      setStatus(next);
      setLevels(SILENT_LEVELS);
    });
    const unlistenLevel = bridge.listen('level', (level) => setLevels((last) => pushLevel(last, level)));
    return () => {
      unlistenStatus();
      unlistenLevel();
    };
  }, [bridge]);

  const mode = overlayMode(status.kind);
  const shown = useShownFromNextFrame(mode !== 'hidden');
  const shape = useLastShape(mode);
  return (
    <div class="overlay-stage">
      <div
        class={`pill pill-${shape}`}
        data-mode={mode}
        data-shown={shown ? 'true' : 'false'}
        role="status"
        aria-label={statusText(status)}
      >
        <PillContent shape={shape} levels={levels} />
      </div>
    </div>
  );
}
