import type {Bridge} from '../bridge';
import {Onboarding} from './onboarding';
import {Shell} from './shell';
import {StartupView} from './startup_view';
import {useShell} from './use_shell';

// The main window: the startup view until the platform and the settings are in, then the
// onboarding until the user has finished it, then the shell.
export function MainWindow({bridge}: {bridge: Bridge}) {
  const [state, model] = useShell(bridge);
  const {platform, settings} = state;
  if (!platform || !settings)
    return <StartupView loadError={state.loadError} />;
  const save = model.saveSettings.bind(model);
  if (!settings.onboarded)
    return <Onboarding save={save} />;
  return (
    <Shell
      state={state}
      platform={platform}
      onShowPage={model.showPage.bind(model)}
      onRetry={() =>
        bridge.invoke('retry_setup').catch((error: unknown) => console.error('retry_setup failed:', error))
      }
    />
  );
}
