// Finds the floating bars in a screenshot of the overlay: the rows and columns where the
// screen differs from the frozen desktop below the region, which is one flat colour there.
//   node bars.mjs <width> <height> <top> <shown.rgb> <desktop.rgb>
// Prints one line per bar, top first: "left top right bottom".
import { readFileSync } from 'node:fs';

const [width, height, top] = process.argv.slice(2, 5).map(Number);
const shown = readFileSync(process.argv[5]);
const desktop = readFileSync(process.argv[6]);
const far = (a, i, b, j) => Math.max(...[0, 1, 2].map((c) => Math.abs(a[i + c] - b[j + c]))) > 60;
// The colour most of a row of the screen shows now: below the region, the desktop as the
// overlay shades it at this moment (a loaded machine may still be settling that shade when
// the earlier look was taken).
const rowColour = new Map();
const dominant = (y) => {
  if (!rowColour.has(y)) {
    const seen = new Map();
    let best = 0, at = y * width * 3;
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      const key = (shown[i] << 16) | (shown[i + 1] << 8) | shown[i + 2];
      const n = (seen.get(key) ?? 0) + 1;
      seen.set(key, n);
      if (n > best) { best = n; at = i; }
    }
    rowColour.set(y, at);
  }
  return rowColour.get(y);
};
// A bar differs strongly from the desktop and from the rest of its row; its soft shadow does not.
const differs = (x, y) => {
  const i = (y * width + x) * 3;
  return far(shown, i, desktop, i) && far(shown, i, shown, dominant(y));
};
const rowCount = (y) => { let n = 0; for (let x = 0; x < width; x++) if (differs(x, y)) n++; return n; };
const bars = [];
let start = -1;
for (let y = top; y <= height; y++) {
  const on = y < height && rowCount(y) > 100;
  if (on && start < 0) start = y;
  if (!on && start >= 0) {
    const mid = Math.floor((start + y - 1) / 2);
    let left = width, right = -1;
    for (let x = 0; x < width; x++) if (differs(x, mid)) { left = Math.min(left, x); right = Math.max(right, x); }
    bars.push(`${left} ${start} ${right} ${y - 1}`);
    start = -1;
  }
}
console.log(bars.join('\n'));
