// The pieces every page is made of: lead, card, row, choice row, switch row, key cap.
import type {ComponentChildren} from 'preact';
import {useId} from 'preact/hooks';

import type {OptionEntry} from '../types';

export function Lead({children}: {children: ComponentChildren}) {
  return <p class="lead">{children}</p>;
}

// A rounded panel of rows, with an optional small title above it.
export function Card({title, children}: {title?: string; children: ComponentChildren}) {
  const id = useId();
  return (
    <section class="card-group" aria-labelledby={title ? id : undefined}>
      {title && (
        <h3 id={id} class="card-title">
          {title}
        </h3>
      )}
      <div class="card">{children}</div>
    </section>
  );
}

// A muted paragraph inside a card, between its rows.
export function CardHint({children}: {children: ComponentChildren}) {
  return <p class="card-hint">{children}</p>;
}

interface RowProps {
  label: ComponentChildren;
  hint?: ComponentChildren;
  labelFor?: string;
  disabled?: boolean;
  children?: ComponentChildren;
}

// A label, with an optional hint under it, on the left and a control on the right.
export function Row({label, hint, labelFor, disabled = false, children}: RowProps) {
  return (
    <div class={disabled ? 'row disabled' : 'row'}>
      <div class="row-text">
        {labelFor ? <label for={labelFor}>{label}</label> : <div class="row-label">{label}</div>}
        {hint && <div class="row-hint">{hint}</div>}
      </div>
      {children && <div class="row-control">{children}</div>}
    </div>
  );
}

interface ChoiceRowProps {
  label: string;
  options: readonly OptionEntry[];
  value: string;
  onChoose: (id: string) => void;
}

// A row whose control is a drop-down of a choice list, in the list's order.
export function ChoiceRow({label, options, value, onChoose}: ChoiceRowProps) {
  const id = useId();
  return (
    <Row label={label} labelFor={id}>
      <select id={id} class="select" value={value} onChange={(event) => onChoose(event.currentTarget.value)}>
        {options.map((option) => (
          <option key={option.id} value={option.id}>
            {option.label}
          </option>
        ))}
      </select>
    </Row>
  );
}

interface SwitchProps {
  label: string;
  checked: boolean;
  disabled?: boolean;
  onToggle: () => void;
  id?: string;
}

// An on/off switch named `label` for assistive technology.
export function Switch({label, checked, disabled = false, onToggle, id}: SwitchProps) {
  return (
    <button
      id={id}
      type="button"
      role="switch"
      class="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={onToggle}
    >
      <span class="switch-knob" />
    </button>
  );
}

interface SwitchRowProps {
  label: string;
  hint?: string;
  checked: boolean;
  disabled?: boolean;
  onToggle: () => void;
}

// A row whose control is a switch named by the row's label; a disabled row is dimmed and
// ignores clicks.
export function SwitchRow({label, hint, checked, disabled = false, onToggle}: SwitchRowProps) {
  const id = useId();
  return (
    <Row label={label} hint={hint} labelFor={id} disabled={disabled}>
      <Switch id={id} label={label} checked={checked} disabled={disabled} onToggle={onToggle} />
    </Row>
  );
}

// The hotkey's label in a small raised box.
export function KeyCap({label, large = false}: {label: string; large?: boolean}) {
  return <kbd class={large ? 'keycap large' : 'keycap'}>{label}</kbd>;
}
