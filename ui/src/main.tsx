import './styles/tokens.css';
import './styles/base.css';
import './styles/shell.css';
import './styles/pages.css';
import './styles/overlay.css';

import {render} from 'preact';

import {connectBridge, type Bridge} from './bridge';
import {Overlay} from './overlay/overlay';
import {MainWindow} from './shell/main_window';

declare global {
  interface Window {
    // The bridge, for the DevTools console and the end-to-end tests.
    vorla?: Bridge;
  }
}

const root = document.getElementById('root');
connectBridge().then(
    (bridge) => {
      window.vorla = bridge;
      document.documentElement.dataset['window'] = bridge.label;
      if (root)
        render(
            bridge.label === 'overlay' ? <Overlay bridge={bridge} /> : <MainWindow bridge={bridge} />, root);
    },
    (error: unknown) => console.error('cannot reach Vorla:', error));
