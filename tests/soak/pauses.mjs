// The pauses between dictations: from 0.2 to 1.2 seconds, varied but the same in every run
// (mulberry32 from a fixed seed), so that a failure can be run again as it happened.
const SHORTEST_MS = 200;
const LONGEST_MS = 1200;

export function pauses(seed = 31) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    const unit = ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
    return Math.round(SHORTEST_MS + unit * (LONGEST_MS - SHORTEST_MS));
  };
}
