// Which pin this page is, from its address: "id=<label>" for a pin of a selection,
// "paste=<label>&cx=..&cy=.." for a pasted pin (and "&restore=1..." for a reopened one, whose
// restore data comes with its content instead).
export interface PinParams {
  paste: string | null;
  label: string;
  cx: number;
  cy: number;
}

const int = (v: string | null) => {
  const n = v === null ? NaN : parseInt(v, 10);
  return Number.isNaN(n) ? 0 : n;
};

export function pinParams(search: string, ownLabel: string): PinParams {
  const q = new URLSearchParams(search);
  const paste = q.get('paste') || null;
  return { paste, label: paste ?? (q.get('id') || ownLabel), cx: int(q.get('cx')), cy: int(q.get('cy')) };
}

// The picture's address in the "pin" scheme, made once at start-up so that no earlier
// answer is reused.
export function pinPictureUrl(label: string, now: number): string {
  return `pin://localhost/${encodeURIComponent(label)}?t=${now}`;
}
