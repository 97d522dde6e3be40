// The pieces every page is made of: lead, card, row, choice row, switch row, key cap.
import type {ComponentChildren} from 'preact';
import {useId} from 'preact/hooks';

import type {Failure} from '../failure';
import type {OptionEntry} from '../types';
import {FailureLine, useFailureNotices} from './failure_notice';

// What a setting's row says when the core refused to store the change; the control then
// shows the stored value again.
export const SETTING_NOT_SAVED = 'Kunne ikke lagre endringen.';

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
  // The failure of the row's last action, told under its label.
  failure?: Failure | null;
  children?: ComponentChildren;
}

// A label, with an optional hint under it, on the left and a control on the right.
export function Row({label, hint, labelFor, disabled = false, failure = null, children}: RowProps) {
  return (
    <div class={disabled ? 'row disabled' : 'row'}>
      <div class="row-text">
        {labelFor ? <label for={labelFor}>{label}</label> : <div class="row-label">{label}</div>}
        {hint && <div class="row-hint">{hint}</div>}
        <FailureLine failure={failure} />
      </div>
      {children && <div class="row-control">{children}</div>}
    </div>
  );
}

interface ChoiceRowProps {
  label: string;
  hint?: ComponentChildren;
  options: readonly OptionEntry[];
  value: string;
  // Saves the choice; fails when the core refused it.
  onChoose: (id: string) => Promise<void>;
}

// A row whose control is a drop-down of a choice list, in the list's order.
export function ChoiceRow({label, hint, options, value, onChoose}: ChoiceRowProps) {
  const id = useId();
  const {failure, watch} = useFailureNotices();
  return (
    <Row label={label} hint={hint} labelFor={id} failure={failure}>
      <select
        id={id}
        class="select"
        value={value}
        onChange={(event) => void watch(onChoose(event.currentTarget.value), SETTING_NOT_SAVED)}
      >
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
  // Saves the switched value; fails when the core refused it.
  onToggle: () => Promise<void>;
}

// A row whose control is a switch named by the row's label; a disabled row is dimmed and
// ignores clicks.
export function SwitchRow({label, hint, checked, disabled = false, onToggle}: SwitchRowProps) {
  const id = useId();
  const {failure, watch} = useFailureNotices();
  return (
    <Row label={label} hint={hint} labelFor={id} disabled={disabled} failure={failure}>
      <Switch id={id} label={label} checked={checked} disabled={disabled}
              onToggle={() => void watch(onToggle(), SETTING_NOT_SAVED)} />
    </Row>
  );
}

// The hotkey's label in a small raised box.
export function KeyCap({label, large = false}: {label: string; large?: boolean}) {
  return <kbd class={large ? 'keycap large' : 'keycap'}>{label}</kbd>;
}
