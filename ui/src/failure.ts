import {CommandError, errorText} from './bridge';

// What the window says about a failed action: a Norwegian sentence, and the core's own
// text beside it when that is not one meant for the user.
export interface Failure {
  text: string;
  detail: string | null;
}

// A refusal with a kind of its own carries a text written for the user, shown as it is;
// any other failure is told with `fallback`, its own text kept as the detail.
export function failureOf(error: unknown, fallback: string): Failure {
  if (error instanceof CommandError && error.kind !== 'failed')
    return {text: error.message, detail: null};
  return {text: fallback, detail: errorText(error)};
}
