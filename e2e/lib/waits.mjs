// Waits of the end-to-end scripts, bounded by time rather than by tries: a loaded machine
// makes each try slower, never the deadline later.
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls `fn` every 100 ms until it answers something truthy, which it returns; a throw
// counts as "not yet". Past `ms` milliseconds it fails naming `what`.
export async function waitUntil(fn, what, ms = 30000) {
  const until = Date.now() + ms;
  for (;;) {
    let v;
    try {
      v = await fn();
    } catch {
      v = undefined;
    }
    if (v) return v;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
