// What the screen shows of a window from its map until its look has stayed the same for a
// second, through the paint_watch helper (e2e/pins/paint_watch.cpp): `ready` resolves once it
// watches (start the window after that), `done` with its lines and exit status.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export function watchPaint(helper, role, deadlineMs = 60000) {
  const watcher = spawn(helper, [role, String(deadlineMs), '1000'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = [];
  let isReady;
  const ready = new Promise((r) => (isReady = r));
  createInterface({ input: watcher.stdout }).on('line', (l) => {
    lines.push(l);
    if (l === 'ready') isReady();
  });
  const done = new Promise((r) => watcher.on('exit', (code) => r({ code, lines })));
  return { ready, done };
}

// The looks of a watch's lines after the map: "empty #rrggbb" or "drawn", in order.
export const looksOf = (lines) => lines.filter((l) => /^\d+ /.test(l)).map((l) => l.replace(/^\d+ /, ''));
