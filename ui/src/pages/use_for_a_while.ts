import {useEffect, useState} from 'preact/hooks';

// A value that goes back to null `ms` after it was last set; the timer goes with the view.
export function useForAWhile<T>(ms: number): [T | null, (value: T | null) => void] {
  const [value, setValue] = useState<T | null>(null);
  useEffect(() => {
    if (value === null)
      return undefined;
    const timer = setTimeout(() => setValue(null), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return [value, setValue];
}
