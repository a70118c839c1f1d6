// Recording from the overlay: a region armed on the video tab, the countdown, the overlay
// letting real clicks through to the window below while only the bar takes them, a real
// click on the bar's stop button, the result card's facts, the file in the recordings folder,
// frames of the file holding only the recorded desktop (no bar, no frame), and a real Escape
// discarding a second recording, and a recording whose region the screen lost ending with the
// encoder's reason. Screenshots of
// the armed state, the running bar and the card go to the output folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';

import { checkList } from '../bridge/webdriver.mjs';
import { waitUntil } from '../lib/waits.mjs';
import { captureRegion, clickOn, O, start, stop } from '../ocr/overlay-driver.mjs';

const [binary, outDir] = process.argv.slice(2);
const { check, report } = checkList();
const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
const shot = (name) => run('import', ['-window', 'root', join(outDir, `${name}.png`)]);
// The colour of one screen pixel as "rrggbb" (the screen is read at 16 bits a channel).
const pixel = (x, y) => run('convert', ['x:root', '-crop', `1x1+${x}+${y}`, '+repage', '-depth', '8', '-format', '%[hex:p{0,0}]', 'info:']).trim().toLowerCase().slice(0, 6);
const reddish = (hex) => parseInt(hex.slice(0, 2), 16) > 200 && parseInt(hex.slice(2, 4), 16) < 100;
const clicks = () => (readFileSync(join(outDir, 'clicks.log'), 'utf8').match(/ButtonPress/g) ?? []).length;
const REGION = { x: 100, y: 120, w: 400, h: 300 };
const RECORDINGS = join(process.env.HOME, 'Videos', 'Vantrix');
// The bar's "hh:mm:ss" in seconds.
const seconds = (text) => text.split(':').reduce((acc, part) => acc * 60 + Number(part), 0);
const logText = () => {
  const logs = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'logs');
  return readdirSync(logs).filter((f) => f.endsWith('.log')).map((f) => readFileSync(join(logs, f), 'utf8')).join('\n');
};
const errorDialog = () => run('xdotool', ['search', '--onlyvisible', '--name', '^Error$']).trim().split('\n')[0];
let encoderAnsweredAt = 0;
// Away from the region, on the test window (300 × 200 at 800, 450).
const TARGET = { x: 950, y: 560 };

const app = await start();
let overlay;
const inOverlay = async (body) => {
  await app.session.switchTo(overlay);
  return app.session.run(O(body));
};
try {
  await check('a region selected on the video tab is armed with its configuration bar', async () => {
    run('xdotool', ['mousemove', String(TARGET.x), String(TARGET.y)]);
    overlay = await captureRegion(app, REGION, 'rec');
    await app.session.waitFor(O(`return s.recPhase === 'armed' && !!document.querySelector('[data-part="rec-config-bar"]');`), 'the armed region');
    const region = await inOverlay('return s.recRegion;');
    assert.deepEqual(region, REGION);
    // No sound sources on this machine: the recording is picture only.
    await inOverlay('s.micOn = false; s.spkOn = false; return true;');
    // What the page itself shows, beside what reaches the screen.
    writeFileSync(join(outDir, 'armed-page.png'), await app.session.screenshot());
    // The screen shows the red frame just outside the region once the page has drawn it.
    await waitUntil(() => reddish(pixel(REGION.x - 2, REGION.y + REGION.h / 2)), 'the red frame on the screen');
    shot('armed');
  });

  await check('start counts down, records, and the overlay lets clicks through outside the bar', async () => {
    await clickOn(app.session, '[data-action="rec-start"]');
    await app.session.waitFor(O('return s.countdown > 0;'), 'the countdown');
    // The bar's clock runs from the click on, but moves only once the encoder has answered.
    await app.session.waitFor(O(`return s.recording && s.countdown === 0 && s.recTime !== '00:00:00';`), 'the recording to run', 60000);
    encoderAnsweredAt = seconds(await inOverlay('return s.recTime;'));
    shot('recording-started');
    // Real clicks at the test window until one reaches it: the overlay's input is the bar only.
    const before = clicks();
    await waitUntil(() => {
      run('xdotool', ['mousemove', String(TARGET.x), String(TARGET.y), 'click', '1']);
      return clicks() > before;
    }, 'a click to reach the window below the overlay');
    await waitUntil(() => reddish(pixel(REGION.x - 2, REGION.y + REGION.h / 2)), 'the red frame while recording');
    shot('recording');
  });

  await check('a real click on the bar\'s stop button stops and shows the card', async () => {
    await waitUntil(async () => seconds(await inOverlay('return s.recTime;')) >= encoderAnsweredAt + 2, 'two seconds of recording', 60000);
    const [x, y] = await inOverlay(`const b = document.querySelector('[data-action="rec-stop"]').getBoundingClientRect();
      return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)];`);
    // The bar's own clock when the stop is clicked: the file should last about as long.
    const barTime = await inOverlay('return s.recTime;');
    const barSeconds = seconds(barTime);
    const readAt = Date.now();
    const before = clicks();
    run('xdotool', ['mousemove', String(x), String(y), 'click', '1']);
    await app.session.waitFor(O('return s.recSave.show && s.recSave.width > 0;'), 'the card with the probed facts', 90000);
    // On a loaded machine the click takes its time to reach the stop: the file goes on
    // meanwhile, at most until the card shows.
    const untilCard = Date.now() - readAt;
    assert.equal(clicks(), before, 'the bar took the click');
    const card = await inOverlay(`return { saved: s.recSave.saved, path: s.recSave.path,
      res: document.querySelector('[data-part="rec-resolution"]').textContent,
      dur: document.querySelector('[data-part="rec-duration"]').textContent, ms: s.recSave.durationMs };`);
    assert.equal(card.saved, true);
    assert.equal(card.res, `${REGION.w}×${REGION.h}`);
    // The steps before the stop take longer on a loaded machine, and so does the encoder's
    // start, which the bar's clock includes: the file lasts at least the two seconds waited
    // for and never longer than the bar showed plus the way of the click to the stop; the
    // card's text is the probed duration.
    assert.ok(card.ms >= 1500, `duration ${card.ms} ms`);
    assert.ok(card.ms <= barSeconds * 1000 + untilCard + 1500,
      `duration ${card.ms} ms, the bar showed ${barTime}, the card came ${untilCard} ms later`);
    const whole = Math.round(card.ms / 1000);
    assert.equal(card.dur, `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`);
    // The recordings folder: "Vantrix" in the user's videos folder.
    assert.equal(dirname(card.path), RECORDINGS, card.path);
    assert.deepEqual(readdirSync(RECORDINGS), [basename(card.path)]);
    shot('card');

    // Every frame holds the grey desktop only: neither the red frame nor the bar.
    const frames = join(outDir, 'frames');
    mkdirSync(frames, { recursive: true });
    run('ffmpeg', ['-v', 'error', '-y', '-i', card.path, '-vf', 'fps=4', join(frames, 'f%03d.png')]);
    const files = readdirSync(frames).filter((f) => f.endsWith('.png'));
    assert.ok(files.length >= 4, `${files.length} frames`);
    for (const f of files) {
      const off = run('convert', [join(frames, f), '-fuzz', '12%', '-fill', 'black', '-opaque', '#808080', '-fill', 'white',
        '+opaque', 'black', '-format', '%[fx:int(mean*w*h)]', 'info:']).trim();
      assert.equal(Number(off), 0, `${f}: ${off} pixels that are not the desktop`);
    }
  });

  await check('closing the card ends the capture and keeps the saved file', async () => {
    const path = await inOverlay('return s.recSave.path;');
    await app.session.switchTo(overlay);
    await clickOn(app.session, '[data-action="rec-card-close"]');
    await app.session.waitFor(O('return !s.recSave.show;'), 'the card to close');
    const kept = readdirSync(RECORDINGS);
    assert.ok(kept.includes(path.split('/').pop()), `${path} among ${kept.join(', ')}`);
  });
  await check('the capture-and-copy key copies over a remembered recording tab and arms nothing', async () => {
    await app.session.switchTo(overlay);
    assert.equal(await app.session.run(`() => localStorage.getItem('vantrix.lastTab')`), 'rec');
    const before = await app.session.run(O('return o.presenter?.captureId ?? 0;'));
    run('xdotool', ['key', '--clearmodifiers', 'alt+c']);
    await app.session.waitFor(O(`return (o.presenter?.captureId ?? 0) > ${before} && !o.presenter.presenting && s.phase === 'select';`),
      'the capture of the copy key', 60000);
    assert.equal(await inOverlay('return s.tab;'), 'shot');
    const { x, y, w, h } = { x: 150, y: 150, w: 200, h: 100 };
    await app.session.cmd('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
        { type: 'pointerMove', x, y, origin: 'viewport', duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', x: x + w, y: y + h, origin: 'viewport', duration: 100 },
        { type: 'pointerUp', button: 0 },
      ] }],
    });
    await app.session.cmd('DELETE', '/actions');
    const picture = join(outDir, 'copied.png');
    await waitUntil(() => {
      if (!run('xclip', ['-selection', 'clipboard', '-o', '-t', 'TARGETS']).split('\n').includes('image/png')) return false;
      writeFileSync(picture, execFileSync('xclip', ['-selection', 'clipboard', '-o', '-t', 'image/png'], { maxBuffer: 64 << 20 }));
      return true;
    }, 'the copied picture on the clipboard');
    assert.equal(run('identify', ['-format', '%wx%h', picture]), `${w}x${h}`);
    const after = await inOverlay(`return { phase: s.recPhase, region: s.recRegion, bar: !!document.querySelector('[data-part="rec-config-bar"]'),
      tab: localStorage.getItem('vantrix.lastTab') };`);
    assert.deepEqual(after, { phase: 'idle', region: null, bar: false, tab: 'rec' });
  });

  // The overlay lets the keyboard go with the pointer while recording; it keeps the focus,
  // so that a real Escape still reaches its page.
  await check('a real Escape during a recording discards it and ends the capture', async () => {
    const kept = readdirSync(RECORDINGS).sort();
    overlay = await captureRegion(app, REGION, 'rec');
    await app.session.waitFor(O(`return s.recPhase === 'armed';`), 'the armed region');
    await inOverlay('s.micOn = false; s.spkOn = false; return true;');
    await clickOn(app.session, '[data-action="rec-start"]');
    await app.session.waitFor(O(`return s.recording && s.countdown === 0 && s.recTime !== '00:00:00';`), 'the recording to run', 60000);
    run('xdotool', ['key', 'Escape']);
    await app.session.waitFor(O(`return !s.recording && s.recPhase === 'idle' && !s.recSave.show && !o.presenter.presenting;`),
      'the recording discarded and the capture ended', 60000);
    assert.deepEqual(readdirSync(RECORDINGS).sort(), kept);
  });

  // The screen shrinks under a running recording (a monitor unplugged) and the recorded region
  // is no longer on it: the encoder's grab fails and it ends by itself.
  await check('a recording whose encoder ends by itself ends and says why', async () => {
    const kept = readdirSync(RECORDINGS).sort();
    const saved = (logText().match(/\[录屏\] 停止 → /g) ?? []).length;
    const FAR = { x: 800, y: 480, w: 300, h: 200 };
    // The page leaves a discarded recording before its capture has ended; a capture asked for
    // meanwhile would be refused as a second one.
    const last = await inOverlay('return o.presenter?.captureId ?? 0;');
    await waitUntil(() => logText().includes(`[截图] 会话结束 capture_id=${last} `), 'the last capture to end');
    overlay = await captureRegion(app, FAR, 'rec');
    await app.session.waitFor(O(`return s.recPhase === 'armed';`), 'the armed region');
    await inOverlay('s.micOn = false; s.spkOn = false; return true;');
    await clickOn(app.session, '[data-action="rec-start"]');
    await app.session.waitFor(O(`return s.recording && s.countdown === 0 && s.recTime !== '00:00:00';`), 'the recording to run', 60000);
    run('xrandr', ['--newmode', 'vx_small', '10', '640', '641', '642', '643', '400', '401', '402', '403']);
    run('xrandr', ['--addmode', 'screen', 'vx_small']);
    run('xrandr', ['--output', 'screen', '--mode', 'vx_small']);
    try {
      await app.session.waitFor(O(`return !s.recording && s.recPhase === 'idle' && !s.recSave.show;`),
        'the recording to end without a stop', 60000);
      const dialog = await waitUntil(() => errorDialog(), 'the error dialog', 30000);
      shot('encoder-ended');
      await waitUntil(() => logText().includes('[录屏] 停止失败: 录制失败: '), 'the failed stop in the log');
      const log = logText();
      assert.ok(log.includes('[录屏] ffmpeg 录制中自行退出'), 'the encoder\'s own end is logged');
      assert.equal((log.match(/\[录屏\] 停止 → /g) ?? []).length, saved, 'no recording logged as saved');
      assert.match(log.split('[录屏] 停止失败: ').pop().split('\n')[0], /录制内容保留在: /);
      run('xdotool', ['windowactivate', '--sync', dialog, 'key', 'Return']);
      await waitUntil(() => { try { errorDialog(); return false; } catch { return true; } }, 'the dialog closed');
    } finally {
      run('xrandr', ['--output', 'screen', '--mode', '1280x800']);
    }
    assert.deepEqual(readdirSync(RECORDINGS).sort(), kept, 'nothing saved as a recording');
  });
} finally {
  await stop(app);
}
report();
process.exit(0);
