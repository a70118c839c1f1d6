// From the press on the extract button to the first recognised line in the panel, timed in
// the overlay page itself (the press's own event time, then the first frame that shows a
// line), over several captures of the same 800 × 600 region.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { captureRegion, clickOn, O, start, stop } from '../../e2e/ocr/overlay-driver.mjs';

const [binary, runsArg] = process.argv.slice(2);
const runs = Number(runsArg) || 10;
const config = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
mkdirSync(config, { recursive: true });
writeFileSync(join(config, 'settings.json'), JSON.stringify({
  capture_done_mode: 'annotate', esc_confirm_disabled: true, show_shortcut_hints: false,
}));

const app = await start({}, binary);
const times = [];
try {
  for (let i = 0; i < runs; i++) {
    await captureRegion(app, { x: 100, y: 80, w: 800, h: 600 }, 'shot');
    await app.session.waitFor(O('return s.phase === "annotate";'), 'the annotate phase');
    await app.session.run(`() => {
      window.__ocrBench = { press: 0, shown: 0 };
      const b = document.querySelector('[data-action="extract"]');
      b.addEventListener('pointerdown', (e) => { window.__ocrBench.press = e.timeStamp; }, { once: true, capture: true });
      const look = () => {
        if (document.querySelector('.ocr-panel .ocr-row')) window.__ocrBench.shown = performance.now();
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
      return true;
    }`);
    await clickOn(app.session, '[data-action="extract"]');
    const t = await app.session.waitFor('() => window.__ocrBench.shown && window.__ocrBench', 'the first line', 120000);
    const lines = await app.session.run(O('return s.ocr.lines.length;'));
    const ms = t.shown - t.press;
    times.push(ms);
    console.log(`run ${i + 1}: ${ms.toFixed(0)} ms, ${lines} lines`);
    await app.session.run(O('o.ocr.reset(); return o.finishCapture().then(() => true);'));
  }
} finally {
  await stop(app, binary);
}
const sorted = [...times].sort((a, b) => a - b);
const mid = sorted.length / 2;
const median = sorted.length % 2 ? sorted[Math.floor(mid)] : (sorted[mid - 1] + sorted[mid]) / 2;
console.log(`extract press → lines shown, 800×600 region: median ${median.toFixed(0)} ms over ${runs} runs ` +
  `(min ${sorted[0].toFixed(0)}, max ${sorted[sorted.length - 1].toFixed(0)})`);
