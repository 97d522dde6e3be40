import {describe, expect, it} from 'vitest';

import contract from './bridge_contract.json';
import {COMMAND_NAMES, FAILURE_KINDS} from './bridge_map';

// bridge_contract.json is held against the core's command table and failure kinds by the
// core's own tests; here, against the page's map. A command or kind added on one side only
// fails one of the two.
describe('the page\'s command map', () => {
  it('names exactly the commands of the core\'s table', () => {
    expect(Object.keys(COMMAND_NAMES).sort()).toEqual([...contract.commands].sort());
  });

  it('knows exactly the failure kinds the core sends', () => {
    expect(Object.keys(FAILURE_KINDS).sort()).toEqual([...contract.failure_kinds].sort());
  });
});
