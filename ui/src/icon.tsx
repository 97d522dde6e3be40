// An outline icon drawn on a square of `size` units with a round-capped stroke.
export function Icon({path, size = 24, stroke = 2.2}: {path: string; size?: number; stroke?: number}) {
  return (
    <svg
      class="icon"
      viewBox={`0 0 ${size} ${size}`}
      fill="none"
      stroke="currentColor"
      stroke-width={stroke}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d={path} />
    </svg>
  );
}
