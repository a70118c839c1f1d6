// The image editor in the real program: opened from the tray menu, given files by command
// while it is open, a 4000 × 3000 picture zoomed, drawn on with the mouse and saved at its
// own size with the drawing where it was drawn; a damaged file refused with the picture kept;
// saves in the file's own format (JPEG, WebP, a GIF as a PNG beside it); a failed save shown;
// text extraction into the side bar with its lines over the picture at every zoom, and the
// translate button; screenshots in English and Arabic.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, readFileSync, renameSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkList, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';
import { trayMenu } from '../lib/tray_menu.mjs';
import { waitUntil } from '../lib/waits.mjs';

const [binary, outDir, desktopOut] = process.argv.slice(2);
const { check, report } = checkList();
const configDir = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
const pics = join(process.env.HOME, 'pics');
mkdirSync(configDir, { recursive: true });
mkdirSync(pics, { recursive: true });
writeFileSync(join(configDir, 'settings.json'), JSON.stringify({ language: 'en' }), { mode: 0o600 });

const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });
const pic = (name) => join(pics, name);
// Fixtures: a large picture in one colour, small ones in other formats, a damaged file, and a
// file whose name holds "%20" beside one whose name has the space.
run('convert', ['-size', '4000x3000', 'xc:#3366aa', pic('big.png')]);
run('convert', ['-size', '320x200', 'xc:#22aa44', pic('photo.jpg')]);
run('convert', ['-size', '320x200', 'xc:#aa2244', pic('photo.webp')]);
run('convert', ['-size', '300x180', 'xc:#ddaa22', pic('anim.gif')]);
run('convert', ['-size', '123x45', 'xc:#cccccc', pic('a%20b.png')]);
run('convert', ['-size', '77x66', 'xc:#cccccc', pic('a b.png')]);
run('convert', ['-size', '900x260', 'xc:white', '-fill', 'black', '-font', 'DejaVu-Sans', '-pointsize', '44',
  '-annotate', '+40+90', 'Hello Vantrix OCR', '-annotate', '+40+190', 'Second line 123', pic('text.png')]);
writeFileSync(pic('broken.png'), Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(200, 7)]));
// Files cut short after good data: WebKit shows their first rows and draws them blank.
run('convert', ['-size', '400x300', 'plasma:fractal', pic('noisy.png')]);
run('convert', [pic('noisy.png'), '-type', 'TrueColor', 'BMP3:' + pic('noisy.bmp')]);
run('convert', [pic('noisy.png'), pic('noisy.gif')]);
const cutShort = { 'cut.png': 'noisy.png', 'cut.jpg': 'photo.jpg', 'cut.webp': 'photo.webp', 'cut.bmp': 'noisy.bmp', 'cut.gif': 'noisy.gif' };
for (const [name, from] of Object.entries(cutShort)) {
  const whole = readFileSync(pic(from));
  writeFileSync(pic(name), whole.subarray(0, Math.floor(whole.length / 2)));
}
mkdirSync(join(pics, 'ro'));
copyFileSync(pic('photo.jpg'), join(pics, 'ro', 'locked.jpg'));

const { trayItem, menuLayout, clickMenu } = trayMenu(desktopOut);
const editorWindow = () => run('xdotool', ['search', '--onlyvisible', '--name', '^图片编辑器 - Vantrix$']).trim().split('\n')[0];
const geometry = (id) => Object.fromEntries(
  run('xdotool', ['getwindowgeometry', '--shell', id]).trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]),
);
const magic = (path, n) => readFileSync(path).subarray(0, n).toString('hex');
// The picture's size and one pixel's colour, as ImageMagick reads the file.
const sizeOf = (path) => run('identify', ['-format', '%w×%h', path]);
const pixel = (path, x, y) => run('convert', [path, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],%[fx:int(255*p{${x},${y}}.b)]`, 'info:']).split(',').map(Number);
const near = (a, b, tol = 40) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

let { driver, session } = await openConsole(binary);
const mainHandle = await session.current();
let editorHandle = null;
const inEditor = async (fn, ...args) => {
  await session.switchTo(editorHandle);
  return session.run(fn, ...args);
};
const consoleCall = async (cmd, args) => {
  await session.switchTo(mainHandle);
  return session.run(PAGE_CALL, cmd, args);
};
const consoleOp = async (name, args) => {
  await session.switchTo(mainHandle);
  return session.run(PAGE_OP, name, args);
};
const findEditor = () =>
  waitUntil(async () => {
    for (const h of await session.handles()) {
      if (h === mainHandle) continue;
      await session.switchTo(h);
      if ((await session.run(PAGE_OP, 'window.label')) === 'editor') return h;
    }
    return null;
  }, 'the editor page');
const state = () => inEditor(`() => ({ ...window.__editor.state, nodes: window.__editor.engine.layers.annotation.getChildren().length, zoomPct: window.__editor.image.currentZoom() })`);
const toasts = () => inEditor(`() => [...window.__editor.toasts]`);
const newToast = async (before) => waitUntil(async () => (await toasts()).slice(before).join('\n'), 'a toast');
const opened = (name) => waitUntil(async () => (await state()).fileName === name && !(await state()).loading, `${name} open`);
const shot = async (name) => writeFileSync(join(outDir, `${name}.png`), await session.screenshot());
const key = (keys) => {
  const id = editorWindow();
  run('xdotool', ['windowactivate', '--sync', id]);
  run('xdotool', ['key', '--clearmodifiers', keys]);
};
const mtime = (p) => statSync(p).mtimeMs;
const clipboard = () => execFileSync('xclip', ['-selection', 'clipboard', '-o'], { timeout: 5000 }).toString('utf8');
// Page pixels to screen pixels: found once through the pointer, whatever frame the window has.
let pageToScreen = null;
const ocrState = () => inEditor(`() => { const o = window.__editor.engine.store.ocr; return { show: o.show, showPanel: o.showPanel, processing: o.processing, lines: o.lines.length }; }`);
const recognised = () => waitUntil(async () => { const o = await ocrState(); return o.show && !o.processing && o.lines > 0; }, 'the recognised lines', 90000);
// How far each line's box over the picture lies from where the layout puts its picture pixels,
// and how far the text layer lies from the stage it covers.
const layerMisfit = () => inEditor(`() => {
  const lay = window.__editor.image.layout();
  const stage = document.querySelector('.editor-host').getBoundingClientRect();
  const box = document.querySelector('.editor-ocr-box').getBoundingClientRect();
  let worst = Math.max(Math.abs(stage.left - box.left), Math.abs(stage.top - box.top));
  window.__editor.engine.store.ocr.lines.forEach((l, i) => {
    const r = document.querySelector('[data-ocr-idx="' + i + '"]').getBoundingClientRect();
    worst = Math.max(worst, Math.abs(r.left - stage.left - (lay.offX + l.x / lay.ratio)), Math.abs(r.top - stage.top - (lay.offY + l.y / lay.ratio)),
      Math.abs(r.width - l.w / lay.ratio), Math.abs(r.height - l.h / lay.ratio));
  });
  return worst;
}`);

try {
  await check('the tray entry opens the editor, shown, with its drop zone', async () => {
    await waitUntil(() => trayItem() && menuLayout().includes("'Edit Image…'"), 'the tray menu');
    clickMenu('Edit Image…');
    editorHandle = await findEditor();
    await waitUntil(async () => (await inEditor(PAGE_OP, 'window.isVisible')) === true, 'the editor shown');
    await waitUntil(() => inEditor(`() => !!document.querySelector('[data-part="drop-zone"]') && !!window.__editor`), 'the drop zone');
    const g = geometry(await waitUntil(() => editorWindow(), 'the editor on the X server'));
    assert.deepEqual([g.WIDTH, g.HEIGHT], [1200, 800]);
    assert.equal(await inEditor(`() => document.querySelector('[data-part="file-name"]').innerText`), 'No image opened');
    await shot('en-empty');
  });

  await check('a file sent while the editor is open opens at the fit zoom', async () => {
    assert.equal(await consoleOp('test.openEditor', { path: pic('big.png') }), null);
    await opened('big.png');
    const s = await state();
    assert.deepEqual([s.imgW, s.imgH], [4000, 3000]);
    assert.ok(s.zoomPct >= 20 && s.zoomPct <= 26, `fit zoom ${s.zoomPct}`);
    assert.equal(await inEditor(`() => document.querySelector('[data-part="zoom"]').innerText`), `${s.zoomPct}%`);
  });

  // At 100 % the stage pixel is the picture pixel; the rectangle goes from (100, 100) to (300, 250).
  await check('zoomed to 100 %, a rectangle drawn with the mouse, then Ctrl + wheel zooms out', async () => {
    await inEditor(`() => { window.__editor.image.setZoom(100); document.querySelector('[data-part="canvas"]').scrollTo(0, 0); return true; }`);
    assert.ok(await inEditor(`() => { const b = document.querySelector('[data-tool="shape"]'); b.click(); return !!b; }`));
    // Where the stage's origin lies on the screen: the page tells where a pointer it saw lies on
    // the stage, whatever frame the window manager put round the window.
    const id = editorWindow();
    const g = geometry(id);
    const host = await inEditor(`() => { const r = document.querySelector('.editor-host').getBoundingClientRect(); return { x: r.left, y: r.top }; }`);
    const guess = [Math.round(g.X + host.x + 400), Math.round(g.Y + host.y + 300)];
    await inEditor(`() => { window.__editor.engine.lastPointer = null; return true; }`);
    run('xdotool', ['mousemove', '--sync', String(guess[0]), String(guess[1])]);
    run('xdotool', ['mousemove', '--sync', String(guess[0] + 1), String(guess[1] + 1)]);
    const seen = await waitUntil(() => inEditor(`() => window.__editor.engine.lastPointer`), 'the pointer on the stage');
    const origin = [guess[0] + 1 - seen.x, guess[1] + 1 - seen.y];
    pageToScreen = [origin[0] - host.x, origin[1] - host.y];
    const at = (x, y) => [String(Math.round(origin[0] + x)), String(Math.round(origin[1] + y))];
    run('xdotool', ['mousemove', '--sync', ...at(100, 100), 'mousedown', '1']);
    run('xdotool', ['mousemove', '--sync', ...at(200, 180)]);
    run('xdotool', ['mousemove', '--sync', ...at(300, 250), 'mouseup', '1']);
    await waitUntil(async () => (await state()).nodes >= 1, 'the rectangle committed');
    run('xdotool', ['mousemove', '--sync', ...at(600, 400), 'keydown', 'ctrl', 'click', '5', 'keyup', 'ctrl']);
    await waitUntil(async () => (await state()).zoomPct === 95, 'one wheel step down to 95 %');
    assert.equal(await inEditor(`() => window.__editor.image.setZoom(5)`), 10);
    // 400 % of this picture would need canvases the web view cannot make: the zoom stops below.
    assert.equal(await inEditor(`() => window.__editor.image.setZoom(400)`), 118);
    assert.equal(await inEditor(`() => window.__editor.image.setZoom(25)`), 25);
    assert.equal(await inEditor(`() => document.querySelector('[data-part="zoom"]').innerText`), '25%');
    await shot('en-drawn');
  });

  await check('Ctrl+S writes the picture at 4000 × 3000 with the rectangle where it was drawn', async () => {
    const before = mtime(pic('big.png'));
    key('ctrl+s');
    await waitUntil(() => mtime(pic('big.png')) !== before, 'big.png written');
    await waitUntil(() => sizeOf(pic('big.png')) === '4000×3000', 'the picture at its own size');
    assert.equal(magic(pic('big.png'), 4), '89504e47');
    const bg = [0x33, 0x66, 0xaa];
    assert.ok(near(pixel(pic('big.png'), 200, 175), bg), 'inside the rectangle: the picture');
    assert.ok(near(pixel(pic('big.png'), 900, 900), bg), 'far away: the picture');
    assert.ok(!near(pixel(pic('big.png'), 200, 100), bg), `the top edge at y = 100: ${pixel(pic('big.png'), 200, 100)}`);
    assert.ok(!near(pixel(pic('big.png'), 100, 175), bg), `the left edge at x = 100: ${pixel(pic('big.png'), 100, 175)}`);
    assert.ok(!near(pixel(pic('big.png'), 300, 175), bg), `the right edge at x = 300: ${pixel(pic('big.png'), 300, 175)}`);
  });

  await check('a damaged or cut-short file is refused with a message; the picture and the drawing stay', async () => {
    for (const name of ['broken.png', ...Object.keys(cutShort)]) {
      const before = (await toasts()).length;
      assert.equal(await consoleOp('test.openEditor', { path: pic(name) }), null);
      const text = await newToast(before);
      assert.match(text, /^Failed to load image: /, name);
      if (name === 'broken.png') await shot('en-damaged');
      const s = await state();
      assert.deepEqual([s.fileName, s.imgW, s.imgH, s.nodes >= 1], ['big.png', 4000, 3000, true], name);
    }
  });

  await check('a name holding "%20" opens itself, not the name with a space', async () => {
    await consoleOp('test.openEditor', { path: pic('a%20b.png') });
    await opened('a%20b.png');
    const s = await state();
    assert.deepEqual([s.imgW, s.imgH], [123, 45]);
  });

  const errorDialog = () => run('xdotool', ['search', '--onlyvisible', '--name', '^Error$']).trim().split('\n')[0];
  const closeErrorDialog = async (id) => {
    run('xdotool', ['windowactivate', '--sync', id, 'key', 'Return']);
    await waitUntil(() => { try { errorDialog(); return false; } catch { return true; } }, 'the dialog closed');
  };

  await check('saving a JPEG writes JPEG bytes over it', async () => {
    await consoleOp('test.openEditor', { path: pic('photo.jpg') });
    await opened('photo.jpg');
    const before = mtime(pic('photo.jpg'));
    key('ctrl+s');
    await waitUntil(() => mtime(pic('photo.jpg')) !== before, 'photo.jpg written');
    assert.equal(magic(pic('photo.jpg'), 3), 'ffd8ff');
    assert.equal(sizeOf(pic('photo.jpg')), '320×200');
  });

  await check('saving a WebP writes WebP bytes that read back as the picture', async () => {
    await consoleOp('test.openEditor', { path: pic('photo.webp') });
    await opened('photo.webp');
    const before = mtime(pic('photo.webp'));
    key('ctrl+s');
    await waitUntil(() => mtime(pic('photo.webp')) !== before, 'photo.webp written');
    await waitUntil(() => readFileSync(pic('photo.webp')).subarray(8, 12).toString('latin1') === 'WEBP', 'the whole file');
    const bytes = readFileSync(pic('photo.webp'));
    assert.equal(bytes.subarray(0, 4).toString('latin1'), 'RIFF');
    assert.equal(bytes.readUInt32LE(4), bytes.length - 8);
    assert.equal(sizeOf(pic('photo.webp')), '320×200');
    assert.ok(near(pixel(pic('photo.webp'), 160, 100), [0xaa, 0x22, 0x44], 12), `${pixel(pic('photo.webp'), 160, 100)}`);
  });

  await check('the extract button lists the text in the side bar; its lines lie over the picture at every zoom', async () => {
    await consoleOp('test.openEditor', { path: pic('text.png') });
    await opened('text.png');
    await inEditor(`() => { document.querySelector('[data-action="extract"]').click(); return true; }`);
    await recognised();
    await waitUntil(() => inEditor(`() => !!document.querySelector('.editor-ocr[data-part="ocr-panel"]')`), 'the side bar');
    const rows = await inEditor(`() => [...document.querySelectorAll('.editor-ocr .ocr-row')].map((r) => [r.querySelector('.gutter')?.textContent, r.querySelector('.ocr-text').textContent])`);
    assert.deepEqual(rows, [['1', 'Hello Vantrix OCR'], ['2', 'Second line 123']]);
    assert.ok(await layerMisfit() <= 1, `at the fit zoom: ${await layerMisfit()}`);
    await shot('en-ocr');
    for (const pct of [50, 100]) {
      assert.equal(await inEditor(`() => window.__editor.image.setZoom(${pct})`), pct);
      await waitUntil(async () => await layerMisfit() <= 1, `the lines over the picture at ${pct} %`);
    }
  });

  await check('the side bar is resized by its handle, hidden and shown from the status bar', async () => {
    assert.ok(pageToScreen, 'the page found on the screen');
    const split = await inEditor(`() => { const r = document.querySelector('[data-part="ocr-split"]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; }`);
    const at = (x, y) => [String(Math.round(pageToScreen[0] + x)), String(Math.round(pageToScreen[1] + y))];
    run('xdotool', ['mousemove', '--sync', ...at(split.x, split.y), 'mousedown', '1']);
    run('xdotool', ['mousemove', '--sync', ...at(split.x - 50, split.y)]);
    run('xdotool', ['mousemove', '--sync', ...at(split.x - 100, split.y), 'mouseup', '1']);
    await waitUntil(() => inEditor(`() => localStorage.getItem('vantrix.editor.ocrSidebarWidth') === '420'`), 'the width 420 stored');
    assert.equal(await inEditor(`() => document.querySelector('.editor-ocr').getBoundingClientRect().width`), 420);
    await waitUntil(async () => await layerMisfit() <= 1, 'the lines over the picture after the resize');
    await inEditor(`() => { document.querySelector('[data-part="ocr-toggle"]').click(); return true; }`);
    await waitUntil(() => inEditor(`() => !document.querySelector('.editor-ocr')`), 'the side bar hidden');
    assert.equal((await ocrState()).show, true, 'the text layer stays');
    await waitUntil(async () => await layerMisfit() <= 1, 'the lines over the picture without the bar');
    await inEditor(`() => { document.querySelector('[data-part="ocr-toggle"]').click(); return true; }`);
    await waitUntil(() => inEditor(`() => !!document.querySelector('.editor-ocr')`), 'the side bar shown');
  });

  await check('Escape leaves the results; copy-all puts the text on the clipboard and keeps the picture', async () => {
    key('Escape');
    await waitUntil(async () => !(await ocrState()).show, 'the results gone');
    assert.equal(await inEditor(`() => !!document.querySelector('.editor-ocr, [data-part="ocr-layer"], [data-part="ocr-toggle"]')`), false);
    await inEditor(`() => { document.querySelector('[data-action="extract"]').click(); return true; }`);
    await recognised();
    await inEditor(`() => { document.querySelector('[data-action="ocr-copy-all"]').click(); return true; }`);
    await waitUntil(() => clipboard() === 'Hello Vantrix OCR\nSecond line 123', 'the text on the clipboard', 20000);
    await waitUntil(async () => !(await ocrState()).show, 'the results gone');
    assert.equal((await state()).fileName, 'text.png');
  });

  await check('the translate button asks the translation service and says what it answered', async () => {
    const before = (await toasts()).length;
    await inEditor(`() => { document.querySelector('[data-action="translate"]').click(); return true; }`);
    assert.match(await newToast(before), /no credentials configured/);
  });

  await check('a GIF is saved as a PNG beside it and left as it was', async () => {
    const gif = readFileSync(pic('anim.gif'));
    await consoleOp('test.openEditor', { path: pic('anim.gif') });
    await opened('anim.gif');
    key('ctrl+s');
    await waitUntil(async () => (await state()).fileName === 'anim.png', 'the editor on anim.png');
    assert.equal(magic(pic('anim.png'), 4), '89504e47');
    assert.deepEqual(readFileSync(pic('anim.gif')), gif);
    assert.match((await toasts()).join('\n'), /saved as PNG instead: anim\.png/);
    // The PNG written is the editor's file now: the next save goes over it.
    const before = mtime(pic('anim.png'));
    const seen = (await toasts()).length;
    key('ctrl+s');
    await waitUntil(() => mtime(pic('anim.png')) !== before, 'anim.png written again');
    assert.equal((await state()).fileName, 'anim.png');
    assert.doesNotMatch((await toasts()).slice(seen).join('\n'), /Failed|denied|无权/);
  });

  await check('a save into a folder that cannot be written shows the error', async () => {
    const locked = join(pics, 'ro', 'locked.jpg');
    await consoleOp('test.openEditor', { path: locked });
    await opened('locked.jpg');
    chmodSync(join(pics, 'ro'), 0o555);
    // The super-user writes into any folder: the folder goes away instead, which fails the save too.
    if (process.getuid?.() === 0) renameSync(join(pics, 'ro'), join(pics, 'ro-gone'));
    key('ctrl+s');
    const dialog = await waitUntil(() => errorDialog(), 'the error dialog');
    run('import', ['-window', 'root', join(outDir, 'en-save-failed.png')]);
    await closeErrorDialog(dialog);
    assert.equal((await state()).fileName, 'locked.jpg');
  });

  await check('the exit button clears the canvas and shows the drop zone', async () => {
    await inEditor(`() => { document.querySelector('[data-action="exit"]').click(); return true; }`);
    await waitUntil(() => inEditor(`() => !!document.querySelector('[data-part="drop-zone"]')`), 'the drop zone again');
    assert.equal((await state()).fileName, '');
  });

  // The shell's drag events as the page gets them (a real drag needs a source program).
  await check('a drag over the window lights the drop zone; a drop of several files opens the first', async () => {
    const emit = (event, payload) => consoleOp('test.emit', { event, payload, label: 'editor' });
    await emit('drag-enter', null);
    await waitUntil(() => inEditor(`() => !!document.querySelector('[data-part="drop-zone"].over')`), 'the lit drop zone');
    await shot('en-drag-over');
    await emit('drag-leave', null);
    await waitUntil(() => inEditor(`() => !document.querySelector('[data-part="drop-zone"].over')`), 'the drop zone dark again');
    await emit('drag-drop', { paths: [pic('a%20b.png'), pic('photo.jpg')] });
    await opened('a%20b.png');
    await inEditor(`() => { document.querySelector('[data-action="exit"]').click(); return true; }`);
    await waitUntil(() => inEditor(`() => !!document.querySelector('[data-part="drop-zone"]')`), 'the drop zone again');
  });

  await check('in Arabic the editor reads right to left', async () => {
    assert.deepEqual(await consoleCall('set_language', { lang: 'ar' }), { ok: null });
    // The settings page tells the other pages; here the console does.
    await session.run(PAGE_OP, 'event.emit', { event: 'language-changed', payload: 'ar' });
    await waitUntil(() => inEditor(`() => document.documentElement.dir === 'rtl'`), 'right to left');
    await consoleOp('test.openEditor', { path: pic('text.png') });
    await opened('text.png');
    await inEditor(`() => { document.querySelector('[data-action="extract"]').click(); return true; }`);
    await recognised();
    await waitUntil(async () => await layerMisfit() <= 1, 'the lines over the picture, right to left');
    await shot('ar-ocr');
    key('Escape');
    await waitUntil(async () => !(await ocrState()).show, 'the results gone');
    await consoleOp('test.openEditor', { path: pic('photo.jpg') });
    await opened('photo.jpg');
    await inEditor(`() => { document.querySelector('[data-menu="file"]').click(); return true; }`);
    await shot('ar-menu');
    await inEditor(`() => { document.body.click(); document.querySelector('[data-action="exit"]').click(); return true; }`);
    await waitUntil(() => inEditor(`() => !!document.querySelector('[data-part="drop-zone"]')`), 'the drop zone');
    await shot('ar-empty');
  });

  await check('the menu Exit closes the window; the tray opens a new, empty one', async () => {
    await inEditor(`() => { document.querySelector('[data-menu="file"]').click(); return true; }`);
    // Clicked after the answer: the page goes with the window.
    await inEditor(`() => { setTimeout(() => document.querySelector('[data-item="exit"]').click(), 50); return true; }`);
    await session.switchTo(mainHandle);
    await waitUntil(async () => !(await session.run(PAGE_OP, 'test.windows')).includes('editor'), 'the editor gone');
    await waitUntil(() => menuLayout().includes("'Edit Image…'"), 'the tray menu');
    clickMenu('Edit Image…');
    editorHandle = await findEditor();
    await waitUntil(async () => (await inEditor(PAGE_OP, 'window.isVisible')) === true, 'the new editor shown');
    assert.equal((await state()).fileName, '');
  });
} finally {
  await session.end();
  driver.kill();
}
report();
