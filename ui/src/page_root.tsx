import {useEffect, useState} from 'preact/hooks';

import {errorText, TIMEOUT_TEXT, type Bridge} from './bridge';
import {Overlay} from './overlay/overlay';
import {MainWindow} from './shell/main_window';
import {LOAD_GIVE_UP_AFTER_MS} from './shell/shell_model';
import {StartupView} from './shell/startup_view';

interface PageRootProps {
  // Reaches the core; called once.
  connect: () => Promise<Bridge>;
  // Told of the bridge once it is there.
  onConnected?: (bridge: Bridge) => void;
}

// The page: the startup view while the bridge connects, with the error once it cannot (or
// has not within the time the main window waits for the core), then the window the
// bridge names.
export function PageRoot({connect, onConnected}: PageRootProps) {
  const [bridge, setBridge] = useState<Bridge | null>(null);
  const [connectError, setConnectError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    const giveUp = setTimeout(() => setConnectError(TIMEOUT_TEXT), LOAD_GIVE_UP_AFTER_MS);
    connect().then(
        (connected) => {
          clearTimeout(giveUp);
          if (!live)
            return;
          onConnected?.(connected);
          setBridge(connected);
        },
        (error: unknown) => {
          clearTimeout(giveUp);
          console.error('cannot reach Vorla:', error);
          if (live)
            setConnectError(errorText(error));
        });
    return () => {
      live = false;
      clearTimeout(giveUp);
    };
  }, [connect, onConnected]);
  if (!bridge)
    return <StartupView loadError={connectError} />;
  return bridge.label === 'overlay' ? <Overlay bridge={bridge} /> : <MainWindow bridge={bridge} />;
}
