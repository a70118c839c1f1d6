// The fake panel and notification server (tests/vantrix_fake_desktop) of the end-to-end runs,
// with the notifications it was asked to show.
import { spawn } from 'node:child_process';
import { waitUntil } from './waits.mjs';

export function startFakeDesktop(binary, args) {
  const proc = spawn(binary, args, { stdio: ['pipe', 'pipe', 'inherit'] });
  const notes = [];
  let ready = false;
  let buf = '';
  proc.stdout.on('data', (d) => {
    buf += d;
    for (let i = buf.indexOf('\n'); i >= 0; i = buf.indexOf('\n')) {
      const line = buf.slice(0, i);
      buf = buf.slice(i + 1);
      if (line === 'ready') ready = true;
      if (line.startsWith('notify ')) notes.push(JSON.parse(line.slice(7)));
    }
  });
  return {
    proc,
    notes,
    ready: () => waitUntil(() => ready, 'the fake desktop'),
    invoke: (id, action) => proc.stdin.write(`invoke ${id} ${action}\n`),
    find: (summary) => notes.find((n) => n.summary === summary),
  };
}
