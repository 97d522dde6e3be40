import './styles/tokens.css';
import './styles/base.css';
import './styles/shell.css';
import './styles/pages.css';
import './styles/overlay.css';

import {render} from 'preact';

import {connectBridge, type Bridge} from './bridge';
import {PageRoot} from './page_root';

declare global {
  interface Window {
    // The bridge, for the DevTools console and the end-to-end tests.
    vorla?: Bridge;
  }
}

function connected(bridge: Bridge) {
  window.vorla = bridge;
  document.documentElement.dataset['window'] = bridge.label;
}

const root = document.getElementById('root');
if (root)
  render(<PageRoot connect={connectBridge} onConnected={connected} />, root);
