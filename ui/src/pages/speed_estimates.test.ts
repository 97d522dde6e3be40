import {describe, expect, it} from 'vitest';

import {waitText} from './speed_estimates';

describe('a wait', () => {
  it.each([
    [0, 'under 1 s for 10 s tale'],
    [999, 'under 1 s for 10 s tale'],
    [1000, 'omtrent 1 s for 10 s tale'],
    [1499, 'omtrent 1 s for 10 s tale'],
    [1500, 'omtrent 2 s for 10 s tale'],
    [2600, 'omtrent 3 s for 10 s tale'],
    [10000, 'omtrent 10 s for 10 s tale'],
    [52400, 'omtrent 52 s for 10 s tale'],
    [52500, 'omtrent 53 s for 10 s tale'],
    [125000, 'omtrent 125 s for 10 s tale'],
  ])('of %d ms reads %j', (ms, text) => {
    expect(waitText(ms)).toBe(text);
  });
});
