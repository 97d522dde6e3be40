import type {Bridge} from '../bridge';
import type {PageProps} from '../pages/page_props';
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
  const props: PageProps = {
    bridge,
    platform,
    settings,
    save: (changes) => model.saveSettings(changes),
    status: state.status,
    accessibility: state.accessibility,
    history: state.history,
    stats: state.stats,
    speedEstimates: state.speedEstimates,
    reloadHistory: () => model.reloadHistory(),
  };
  const retry = () => bridge.invoke('retry_setup');
  if (!settings.onboarded)
    return <Onboarding {...props} hotkeyError={state.hotkeyError} onRetry={retry} />;
  return <Shell state={state} pageProps={props} onShowPage={(page) => model.showPage(page)} onRetry={retry} />;
}
