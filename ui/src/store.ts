import {useEffect, useState} from 'preact/hooks';

import type {Unlisten} from './bridge';

// State that views subscribe to. Once frozen (its view went away) it changes no more.
export class Store<S extends object> {
  #state: S;
  #frozen = false;
  readonly #listeners = new Set<() => void>();

  constructor(initial: S) {
    this.#state = initial;
  }

  get state(): S {
    return this.#state;
  }

  get frozen(): boolean {
    return this.#frozen;
  }

  subscribe(listener: () => void): Unlisten {
    this.#listeners.add(listener);
    return () => {
      this.#listeners.delete(listener);
    };
  }

  protected update(changes: Partial<S>): void {
    if (this.#frozen)
      return;
    this.#state = {...this.#state, ...changes};
    for (const listener of [...this.#listeners])
      listener();
  }

  protected freeze(): void {
    this.#frozen = true;
  }
}

// The store's state, rendered again whenever it changes.
export function useStoreState<S extends object>(store: Store<S>): S {
  const [state, setState] = useState(store.state);
  useEffect(() => {
    setState(store.state);
    return store.subscribe(() => setState(store.state));
  }, [store]);
  return state;
}
