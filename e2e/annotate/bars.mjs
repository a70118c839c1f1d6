// Finds the floating bars in a screenshot of the overlay: the rows and columns where the
// screen differs from the frozen desktop below the region, which is one flat colour there.
//   node bars.mjs <width> <height> <top> <shown.rgb> <desktop.rgb>
// Prints one line per bar, top first: "left top right bottom".
import { readFileSync } from 'node:fs';

const [width, height, top] = process.argv.slice(2, 5).map(Number);
const shown = readFileSync(process.argv[5]);
const desktop = readFileSync(process.argv[6]);
// A bar differs strongly from the desktop; its soft shadow does not.
const differs = (x, y) => {
  const i = (y * width + x) * 3;
  return Math.max(...[0, 1, 2].map((c) => Math.abs(shown[i + c] - desktop[i + c]))) > 60;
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
