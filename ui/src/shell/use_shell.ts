import {useEffect, useMemo} from 'preact/hooks';

import type {Bridge} from '../bridge';
import {useStoreState} from '../store';
import {ShellModel, type ShellState} from './shell_model';

// The main window's model for as long as the view is mounted: started when it appears,
// stopped (no more requests, no more changes) when it goes away.
export function useShell(bridge: Bridge): [ShellState, ShellModel] {
  const model = useMemo(() => new ShellModel(bridge), [bridge]);
  useEffect(() => model.start(), [model]);
  return [useStoreState(model), model];
}
