import {useCallback, useEffect, useRef} from 'preact/hooks';

import {failureOf, type Failure} from '../failure';
import {useForAWhile} from './use_for_a_while';

// How long the window tells of a failed action.
export const NOTICE_MS = 8000;

export interface FailureNotices {
  // The failure to tell of now, if any.
  failure: Failure | null;
  // Follows `work`: its failure is told (as `fallback` unless the core's text is meant for
  // the user) until NOTICE_MS have passed or the next watched work succeeds. Resolves to
  // whether the work succeeded.
  watch: (work: Promise<unknown>, fallback: string) => Promise<boolean>;
}

// The failures of one place's actions, shown there for a short while.
export function useFailureNotices(): FailureNotices {
  const [failure, setFailure] = useForAWhile<Failure>(NOTICE_MS);
  const mounted = useRef(true);
  useEffect(() => () => void (mounted.current = false), []);
  const watch = useCallback(
      (work: Promise<unknown>, fallback: string) =>
        work.then(
            () => {
              if (mounted.current)
                setFailure(null);
              return true;
            },
            (error: unknown) => {
              if (mounted.current)
                setFailure(failureOf(error, fallback));
              return false;
            }),
      [setFailure]);
  return {failure, watch};
}

// The line that tells of a failure, where the action was taken.
export function FailureLine({failure}: {failure: Failure | null}) {
  if (!failure)
    return null;
  return (
    <p class="failure" role="alert">
      {failure.text}
      {failure.detail && <span class="failure-detail">{failure.detail}</span>}
    </p>
  );
}
