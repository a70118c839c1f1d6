// Pins in the real program under a window manager: a pin of a screen region lands exactly on
// it and shows the same pixels, stays above other windows and out of the task bar, copies
// its picture to the clipboard, hides and shows with the others; pasted text and colours
// become pins, a repeated paste does not stack copies, and a closed paste pin comes back
// where it was; a colour card comes on the screen whole. Checked from outside with xwininfo,
// xprop, xclip, ImageMagick and a helper that watches a window's pixels from its map.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkList, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';
import { looksOf, watchPaint } from '../lib/paint_watch.mjs';
import { sleep, waitUntil } from '../lib/waits.mjs';

const [binary, outDir, shapeHelper, paintWatch] = process.argv.slice(2);
const { check, report } = checkList();

const run = (cmd, args, input) => execFileSync(cmd, args, { input, maxBuffer: 64 << 20 });
const text = (cmd, args) => run(cmd, args).toString();

// Raw RGB of a screen rectangle.
const grabRgb = (x, y, w, h) => run('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-']);
const grabPng = (x, y, w, h) => run('import', ['-window', 'root', '-crop', `${w}x${h}+${x}+${y}`, '+repage', 'png:-']);
const screenshot = (name) => run('import', ['-window', 'root', join(outDir, name)]);

// X windows of the program by their role (the shell gives each window its label as role).
function windowIdOf(label) {
  const ids = text('xprop', ['-root', '_NET_CLIENT_LIST']).match(/0x[0-9a-f]+/g) ?? [];
  for (const id of ids) {
    const role = text('xprop', ['-id', id, 'WM_WINDOW_ROLE']);
    if (role.includes(`"${label}"`)) return id;
  }
  return null;
}

function geometry(id) {
  const info = text('xwininfo', ['-id', id]);
  const num = (k) => Number(new RegExp(`${k}:\\s+(-?\\d+)`).exec(info)[1]);
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    w: num('Width'),
    h: num('Height'),
    mapped: /Map State: IsViewable/.test(info),
  };
}

const { driver, session } = await openConsole(binary);
try {
  const mainHandle = await session.current();
  const call = async (cmd, args) => {
    await session.switchTo(mainHandle);
    return session.run(PAGE_CALL, cmd, args);
  };
  const op = async (name, args) => {
    await session.switchTo(mainHandle);
    return session.run(PAGE_OP, name, args);
  };
  const pinLabels = async () => (await op('test.windows')).filter((l) => l.startsWith('pin-')).sort();
  // The browsing context of a window label.
  const handleOf = async (label) =>
    waitUntil(async () => {
      for (const h of await session.handles()) {
        await session.switchTo(h);
        try {
          if ((await session.run(PAGE_OP, 'window.label')) === label) return h;
        } catch {
          /* a page still loading */
        }
      }
      return null;
    }, `the page of ${label}`);
  const inPin = async (label, fn, ...args) => {
    await session.switchTo(await handleOf(label));
    return session.run(fn, ...args);
  };
  const xclipIn = (target, data) => {
    // xclip stays behind to serve the clipboard: it must not hold our pipes.
    execFileSync('xclip', ['-selection', 'clipboard', '-t', target, '-i'], { input: data, stdio: ['pipe', 'ignore', 'ignore'] });
    return waitUntil(() => run('xclip', ['-selection', 'clipboard', '-t', target, '-o']).equals(Buffer.from(data)), 'xclip to own the clipboard');
  };

  // Something to look at: the console page with a bold stripe of colours in its corner.
  await session.run(`() => {
    const s = document.createElement('div');
    s.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;z-index:9;background:linear-gradient(90deg,#e63946,#f1fa8c 30%,#2a9d8f 60%,#264653)';
    document.body.append(s);
    return true;
  }`);
  await sleep(500);
  const mainId = await waitUntil(() => windowIdOf('main'), 'the console window');
  run('xdotool', ['windowmove', mainId, '40', '40']);
  await sleep(500);

  const R = { x: 100, y: 90, w: 300, h: 200 };
  let pinLabel = null;
  let pinId = null;

  await check('a pin of a 300×200 region lands exactly on it and shows the same pixels', async () => {
    // One picture of a settled screen gives both the pin's PNG and the pixels to expect back.
    const before = await waitUntil(() => {
      const a = grabRgb(R.x, R.y, R.w, R.h);
      return a.equals(grabRgb(R.x, R.y, R.w, R.h)) && a;
    }, 'a settled screen');
    const png = run('convert', ['-size', `${R.w}x${R.h}`, '-depth', '8', 'rgb:-', 'png:-'], before).toString('base64');
    assert.deepEqual(await call('pin_image', { pngBase64: png, physX: R.x, physY: R.y, physW: R.w, physH: R.h }), { ok: null });
    [pinLabel] = await pinLabels();
    assert.ok(pinLabel, 'a pin window exists');
    pinId = await waitUntil(() => windowIdOf(pinLabel), 'the pin window');
    const g = await waitUntil(() => {
      const got = geometry(pinId);
      return got.mapped && got.x === R.x && got.y === R.y && got.w === R.w && got.h === R.h && got;
    }, 'the pin at the region');
    assert.deepEqual(g, { ...R, mapped: true });
    // Move the console away: what shows there now is the pin's picture.
    run('xdotool', ['windowmove', mainId, '700', '500']);
    await waitUntil(() => grabRgb(R.x, R.y, R.w, R.h).equals(before), 'the pin to show the region\'s pixels');
    screenshot('pin-of-region.png');
  });

  await check('the pin stays above other windows and out of the task bar', async () => {
    const state = text('xprop', ['-id', pinId, '_NET_WM_STATE']);
    assert.match(state, /_NET_WM_STATE_ABOVE/);
    assert.match(state, /_NET_WM_STATE_SKIP_TASKBAR/);
    // Bring the console over the pin and focus it: the pin still shows.
    run('xdotool', ['windowmove', mainId, '60', '60']);
    run('xdotool', ['windowactivate', '--sync', mainId]);
    await sleep(400);
    const stacking = text('xprop', ['-root', '_NET_CLIENT_LIST_STACKING']).match(/0x[0-9a-f]+/g);
    assert.ok(stacking.indexOf(pinId) > stacking.indexOf(mainId), `stacking ${stacking} pin ${pinId} main ${mainId}`);
    const png = grabPng(R.x + 10, R.y + 10, 20, 20);
    writeFileSync(join(outDir, 'pin-over-console.png'), png);
    screenshot('pin-above-console.png');
    run('xdotool', ['windowmove', mainId, '700', '500']);
  });

  await check('copy puts the pin\'s picture on the clipboard as a 300×200 PNG with the same pixels', async () => {
    const shown = grabRgb(R.x, R.y, R.w, R.h);
    await inPin(pinLabel, `() => { document.querySelector('.bar button').click(); return true; }`);
    const png = await waitUntil(() => {
      const targets = text('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o']);
      return targets.includes('image/png') && run('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-o']);
    }, 'an image on the clipboard');
    const size = run('identify', ['-format', '%wx%h', 'png:-'], png).toString();
    assert.equal(size, '300x200');
    const rgb = run('convert', ['png:-', '-depth', '8', 'rgb:-'], png);
    assert.ok(rgb.equals(shown), 'the clipboard picture has the screen\'s pixels');
  });

  await check('hide all unmaps every pin and shows them again where they were', async () => {
    const shown = grabRgb(R.x, R.y, R.w, R.h);
    assert.deepEqual(await call('toggle_hide_all_pins'), { ok: null });
    await waitUntil(() => !geometry(pinId).mapped, 'the pin to be hidden');
    assert.deepEqual(await call('toggle_hide_all_pins'), { ok: null });
    const g = await waitUntil(() => geometry(pinId).mapped && geometry(pinId), 'the pin to show again');
    assert.deepEqual(g, { ...R, mapped: true });
    // With its picture, well before the 10 s after which a window whose page never draws is
    // shown as it is.
    await waitUntil(() => grabRgb(R.x, R.y, R.w, R.h).equals(shown), 'the picture back on the screen', 8000);
  });

  await check('click-through empties the input shape of the pin under the pointer, and gives it back', async () => {
    // Input rectangles of the pin and of the frame around it.
    const shapes = () => text(shapeHelper, [pinId]).trim().split('\n').map((l) => Number(l.split(' ')[1]));
    assert.ok(shapes().every((n) => n > 0));
    run('xdotool', ['mousemove', String(R.x + 50), String(R.y + 50)]);
    assert.deepEqual(await call('toggle_pin_passthrough'), { ok: null });
    await waitUntil(() => shapes().every((n) => n === 0), 'no input shape');
    assert.deepEqual(await call('toggle_pin_passthrough'), { ok: null });
    await waitUntil(() => shapes().every((n) => n > 0), 'the input shape back');
    // Away from every pin the toggle gives every pin the mouse back.
    assert.deepEqual(await call('toggle_pin_passthrough'), { ok: null });
    await waitUntil(() => shapes().every((n) => n === 0), 'no input shape again');
    // Hidden and shown again, in the new frame the window manager makes for it: still through.
    assert.deepEqual(await call('toggle_hide_all_pins'), { ok: null });
    await waitUntil(() => !geometry(pinId).mapped, 'the pin to be hidden');
    assert.deepEqual(await call('toggle_hide_all_pins'), { ok: null });
    await waitUntil(() => geometry(pinId).mapped && shapes().length === 2 && shapes().every((n) => n === 0),
      'no input shape after showing all again');
    run('xdotool', ['mousemove', '1200', '780']);
    assert.deepEqual(await call('toggle_pin_passthrough'), { ok: null });
    await waitUntil(() => shapes().every((n) => n > 0), 'the input shape back from afar');
  });

  await check('a selection pin closes for good', async () => {
    await inPin(pinLabel, `() => { window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true; }`);
    await waitUntil(async () => (await pinLabels()).length === 0, 'the pin to close');
    assert.deepEqual(await call('restore_last_pin'), { ok: null });
    await sleep(300);
    assert.deepEqual(await pinLabels(), []);
  });

  await check('text pasted twice is one pin; closed, it comes back at the same place', async () => {
    await xclipIn('UTF8_STRING', 'Pinned from the clipboard\nsecond line — 中文');
    run('xdotool', ['mousemove', '500', '400']);
    assert.deepEqual(await call('paste_pin'), { ok: null });
    assert.deepEqual(await call('paste_pin'), { ok: null });
    const labels = await pinLabels();
    assert.equal(labels.length, 1, `pins: ${labels}`);
    const id = await waitUntil(() => windowIdOf(labels[0]), 'the text pin');
    const first = await waitUntil(() => geometry(id).mapped && geometry(id), 'the text pin to show');
    // Centred on the pointer.
    assert.ok(Math.abs(first.x + first.w / 2 - 500) <= 1 && Math.abs(first.y + first.h / 2 - 400) <= 1, JSON.stringify(first));
    // Moved by the user, then closed.
    run('xdotool', ['windowmove', id, '620', '150']);
    const moved = await waitUntil(() => geometry(id).x === 620 && geometry(id), 'the move');
    screenshot('text-pin.png');
    await inPin(labels[0], `() => { window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })); return true; }`);
    await waitUntil(async () => (await pinLabels()).length === 0, 'the text pin to close');
    assert.deepEqual(await call('paste_pin'), { ok: null });
    const [again] = await pinLabels();
    assert.notEqual(again, labels[0]);
    const id2 = await waitUntil(() => windowIdOf(again), 'the reopened pin');
    const back = await waitUntil(() => geometry(id2).mapped && geometry(id2), 'the reopened pin to show');
    assert.deepEqual([back.x, back.y, back.w, back.h], [moved.x, moved.y, moved.w, moved.h]);
    const payload = await call('get_paste_content', { label: again });
    assert.equal(payload.ok.text, 'Pinned from the clipboard\nsecond line — 中文');
    await call('destroy_pin', { label: again });
  });

  await check('a colour card never shows as an unpainted black window before its page has painted', async () => {
    await xclipIn('UTF8_STRING', '#ffd166');
    run('xdotool', ['mousemove', '700', '450']);
    assert.deepEqual(await call('paste_pin'), { ok: null });
    const [label] = await pinLabels();
    try {
      const id = await waitUntil(() => windowIdOf(label), 'the colour pin');
      // A point of the rows' white background, away from the swatch and the pointer; looked
      // at from the moment the window is mapped until the card is there.
      const seen = new Set();
      let mappedAt = 0;
      const pastedAt = Date.now();
      await waitUntil(() => {
        const g = geometry(id);
        if (!g.mapped || g.w < 300) return false;
        if (!mappedAt) mappedAt = Date.now();
        const rgb = [...grabRgb(g.x + g.w - 40, g.y + g.h - 20, 1, 1)].join(',');
        seen.add(rgb);
        return rgb === '255,255,255';
      }, 'the painted card');
      console.log(`  colour card: mapped ${mappedAt - pastedAt} ms after the paste, painted ${Date.now() - mappedAt} ms after the map`);
      assert.ok(!seen.has('0,0,0'), `colours seen before the card: ${[...seen].join(' ')}`);
    } finally {
      await call('destroy_pin', { label });
      await waitUntil(async () => (await pinLabels()).length === 0, 'the pin to go');
    }
  });

  await check('a colour card comes on the screen whole: from its map the screen shows the desktop, then the card', async () => {
    // Three cards, each over the bare grey desktop and away from the pointer, so that nothing
    // but the card's first frame can change what the screen shows there.
    for (const [i, colour] of ['#e63946', '#2a9d8f', '#8338ec'].entries()) {
      await xclipIn('UTF8_STRING', colour);
      run('xdotool', ['mousemove', String(330 + 40 * i), '260']);
      const watch = watchPaint(paintWatch, 'pin-');
      await watch.ready;
      assert.deepEqual(await call('paste_pin'), { ok: null });
      run('xdotool', ['mousemove', '1270', '790']);
      const { code, lines } = await watch.done;
      for (const label of await pinLabels()) await call('destroy_pin', { label });
      await waitUntil(async () => (await pinLabels()).length === 0, 'the pin to go');
      console.log(`  ${colour}: ${lines.slice(1).join(', ')}`);
      assert.equal(code, 0, lines.join('\n'));
      // A bare window (light grey, black) or a frame of another size would be a look between.
      const looks = looksOf(lines);
      assert.deepEqual(looks.filter((l) => l !== 'empty #808080'), ['drawn'], lines.join('\n'));
    }
  });

  await check('a copied colour becomes a colour card that grows to all fifteen notations', async () => {
    await xclipIn('UTF8_STRING', '  rgb(38, 70, 83) ');
    run('xdotool', ['mousemove', '400', '300']);
    assert.deepEqual(await call('paste_pin'), { ok: null });
    const [label] = await pinLabels();
    assert.deepEqual((await call('get_paste_content', { label })).ok, { kind: 'color', hex: '#264653' });
    const id = await waitUntil(() => windowIdOf(label), 'the colour pin');
    const small = await waitUntil(() => geometry(id).mapped && geometry(id), 'the colour pin to show');
    const rows = await inPin(label, `() => [...document.querySelectorAll('.row')].map((r) => r.dataset.key)`);
    assert.equal(rows.length, 8);
    screenshot('colour-card.png');
    await inPin(label, `() => { document.querySelector('.toggle').click(); return true; }`);
    const big = await waitUntil(() => geometry(id).h > small.h && geometry(id), 'the card to grow');
    assert.equal((await inPin(label, `() => document.querySelectorAll('.row').length`)), 15);
    assert.equal((await call('get_color_card_expanded')).ok, true);
    const card = await inPin(label, `() => { const r = document.querySelector('.color-card').getBoundingClientRect(); return [Math.ceil(r.width) + 1, Math.ceil(r.height) + 1]; }`);
    assert.deepEqual([big.w, big.h], card);
    screenshot('colour-card-expanded.png');
    await call('destroy_pin', { label });
  });

  await check('a picture on the clipboard becomes a picture pin; the same picture again does not stack', async () => {
    const png = grabPng(0, 0, 64, 48);
    await xclipIn('image/png', png);
    run('xdotool', ['mousemove', '900', '600']);
    assert.deepEqual(await call('paste_pin'), { ok: null });
    assert.deepEqual(await call('paste_pin'), { ok: null });
    const labels = await pinLabels();
    assert.equal(labels.length, 1);
    const id = await waitUntil(() => windowIdOf(labels[0]), 'the picture pin');
    const g = await waitUntil(() => geometry(id).mapped && geometry(id), 'the picture pin to show');
    assert.deepEqual([g.w, g.h], [64, 48]);
    await call('destroy_pin', { label: labels[0] });
  });

  await check('files saved under a taken name get a counter instead of replacing it', async () => {
    const dir = join(process.env.HOME, 'Pictures');
    mkdirSync(dir, { recursive: true });
    const path = join(dir, 'Vantrix_same-second.png');
    const a = await op('fs.writeNewFile', { path, base64: Buffer.from('first').toString('base64') });
    const b = await op('fs.writeNewFile', { path, base64: Buffer.from('second').toString('base64') });
    assert.equal(a, path);
    assert.equal(b, join(dir, 'Vantrix_same-second_1.png'));
    assert.deepEqual(readdirSync(dir).sort(), ['Vantrix_same-second.png', 'Vantrix_same-second_1.png']);
    assert.ok(existsSync(b));
  });

  await op('test.quit').catch(() => {});
} finally {
  await session.end();
  driver.kill();
}

report();
