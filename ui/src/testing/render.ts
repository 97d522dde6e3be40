import {render, type ComponentChild} from 'preact';
import {act} from 'preact/test-utils';
import {vi} from 'vitest';

// Renders into a fresh container in the document; `unmount` takes the view away again.
export function mount(view: ComponentChild): {root: HTMLElement; unmount: () => void} {
  const root = document.createElement('div');
  document.body.append(root);
  act(() => render(view, root));
  return {
    root,
    unmount: () => {
      act(() => render(null, root));
      root.remove();
    },
  };
}

// Lets pending replies arrive and timers due within `ms` run, then renders.
export async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

export function texts(root: ParentNode, selector: string): string[] {
  return [...root.querySelectorAll(selector)].map((element) => element.textContent ?? '');
}

export function click(element: Element | null): void {
  if (!element)
    throw new Error('nothing to click');
  act(() => {
    (element as HTMLElement).click();
  });
}

export function buttonNamed(root: ParentNode, name: string): HTMLButtonElement | null {
  return [...root.querySelectorAll('button')].find((button) => button.textContent === name) ?? null;
}
