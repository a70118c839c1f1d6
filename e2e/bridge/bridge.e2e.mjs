// The command bridge end to end: every command name from a real page, the bridge's own
// error texts, raw bodies, and events between the native side and every open page.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { checkList, openConsole, PAGE_OP } from './webdriver.mjs';

const [binary, outDir] = process.argv.slice(2);
const names = JSON.parse(readFileSync(new URL('./commands.json', import.meta.url)));
const { check, report } = checkList();

// In-page helpers (run through WebDriver, so written as sources).
const CALL = `async (cmd, args, headers) => {
  const b = window.__vantrixBridge;
  const body = Array.isArray(args) ? new Uint8Array(args) : args;
  try { return { ok: await b.invoke(cmd, body, headers || {}) }; } catch (e) { return { err: e.message }; }
}`;
const CALL_ALL = `async (names) => {
  const b = window.__vantrixBridge;
  const limit = (p) => Promise.race([p, new Promise((_, no) => setTimeout(() => no(new Error('no answer in 15 s')), 15000))]);
  const out = {};
  await Promise.all(names.map(async (n) => {
    try { out[n] = { ok: await limit(b.invoke(n, {})) }; } catch (e) { out[n] = { err: e.message }; }
  }));
  return out;
}`;
// One piece of a body sent in pieces, by hand: [status, answer text].
const PIECE = `async (name, path, id, offset, total, piece) => {
  const r = await fetch('vantrix-ipc://localhost/' + name, { method: 'POST', body: new Uint8Array(piece),
    headers: { 'x-path': encodeURIComponent(path), 'x-upload-id': id, 'x-upload-offset': String(offset), 'x-upload-total': String(total) } });
  return [r.status, await r.text()];
}`;
const RECORD = `(events) => {
  window.__got = [];
  for (const e of events) window.__vantrixBridge.listen(e, (p) => window.__got.push([e, p]));
  return true;
}`;

const call = (s, cmd, args = {}, headers) => s.run(CALL, cmd, args, headers);
const op = (s, name, args) => s.run(PAGE_OP, name, args);
const bytes = (n) => Array.from({ length: n }, (_, i) => i % 256);

const { driver, session } = await openConsole(binary);
try {
  const mainHandle = await session.current();

  await check('the console window shows its page', async () => {
    const text = await session.run('() => document.body.innerText');
    assert.match(text, /Vantrix/);
    assert.match(text, /立即截图/);
    assert.equal(await op(session, 'window.label'), 'main');
    const png = await session.screenshot();
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    writeFileSync(join(outDir, 'console.png'), png);
  });

  await check('wrong names get the exact not-found text', async () => {
    for (const n of ['Start_capture', 'start_captur', 'start_capture ', 'GET_SETTINGS', 'nope']) {
      assert.deepEqual(await call(session, n), { err: `Command ${n} not found` });
    }
    assert.deepEqual(await call(session, 'nope', [1, 2, 3]), { err: 'Command nope not found' });
  });

  await check('argument errors get their exact texts', async () => {
    const cases = [
      ['dbg_log', {}, 'invalid args `msg` for command `dbg_log`: command dbg_log missing required key msg'],
      ['set_cursor_pos', { x: 1.5, y: 0 }, 'invalid args `x` for command `set_cursor_pos`: invalid type: floating point `1.5`, expected i32'],
      ['set_cursor_pos', { x: '1', y: 0 }, 'invalid args `x` for command `set_cursor_pos`: invalid type: string "1", expected i32'],
      ['set_cursor_pos', { x: 2147483648, y: 0 }, 'invalid args `x` for command `set_cursor_pos`: invalid value: integer `2147483648`, expected i32'],
      ['set_max_restorable_pins', { count: -1 }, 'invalid args `count` for command `set_max_restorable_pins`: invalid value: integer `-1`, expected u32'],
      ['set_distribution_kind', { kind: 'zip' }, 'invalid args `kind` for command `set_distribution_kind`: unknown variant `zip`, expected one of `deb`, `tarball`, `portable`'],
      ['dbg_log', [1, 2], 'invalid args `msg` for command `dbg_log`: command dbg_log expected a value for key msg but the IPC call used a bytes payload'],
      ['set_admin_autostart', {}, 'invalid args `enabled` for command `set_admin_autostart`: command set_admin_autostart missing required key enabled'],
    ];
    for (const [cmd, args, text] of cases) assert.deepEqual(await call(session, cmd, args), { err: text }, cmd);
    // An optional argument sent as null is the same as an absent one.
    assert.deepEqual(await call(session, 'stop_record', { discard: null }), await call(session, 'stop_record', {}));
  });

  await check('messages a page should never send are refused, and the program lives on', async () => {
    const POST = `async (m, depth) => {
      if (depth) { let v = 1; for (let i = 0; i < depth; i++) v = [v]; m.args = v; }
      try { return { ok: await window.webkit.messageHandlers.vantrix.postMessage(m) }; } catch (e) { return { err: String(e && e.message || e) }; }
    }`;
    assert.deepEqual(await session.run(POST, { kind: 5 }), { err: '无法识别的桥接消息' });
    // 10 000 levels in 20 KB: copied level by level, it would overflow the main thread's stack.
    assert.deepEqual(await session.run(POST, { kind: 'invoke', cmd: 'get_about' }, 10000), { err: '无法识别的桥接消息' });
    assert.notDeepEqual(await session.run(POST, { kind: 'invoke', cmd: 'get_about' }, 100), { err: '无法识别的桥接消息' });
    assert.equal(await op(session, 'window.setIgnoreCursorEvents', { ignore: 1 }), null);
    assert.equal(await op(session, 'window.label'), 'main');
  });

  await check('raw bodies get their exact texts', async () => {
    const rgba = (w, h, n) => call(session, 'set_clipboard_image_raw', bytes(n), w === null ? { 'x-img-h': h } : { 'x-img-w': w, 'x-img-h': h });
    assert.deepEqual(await call(session, 'set_clipboard_image_raw', {}), { err: 'set_clipboard_image_raw 需要二进制请求体(裸 RGBA)' });
    assert.deepEqual(await rgba(null, '1', 4), { err: '缺少或非法的 header x-img-w' });
    assert.deepEqual(await rgba('640px', '1', 4), { err: '缺少或非法的 header x-img-w' });
    assert.deepEqual(await rgba('1', '-1', 4), { err: '缺少或非法的 header x-img-h' });
    assert.deepEqual(await rgba('0', '7', 4), { err: '非法图像尺寸 0×7' });
    assert.deepEqual(await rgba('1', '1', 3), { err: 'RGBA 字节数不足: 收到 3 字节，1×1 需要 4 字节' });
    assert.deepEqual(await rgba('4294967295', '4294967295', 3), {
      err: 'RGBA 字节数不足: 收到 3 字节，4294967295×4294967295 需要 73786976260478468100 字节',
    });
    // A well-formed picture passes the checks ("+" allowed) and reaches the clipboard writer.
    const ok = await rgba('+640', '1', 640 * 4);
    assert.ok(!('err' in ok) || !/^(缺少或非法|非法图像尺寸|RGBA 字节数不足)/.test(ok.err), JSON.stringify(ok));
    assert.deepEqual(await call(session, 'save_pending_capture', {}), { err: 'save_pending_capture 需要二进制请求体(裸 PNG)' });
    assert.deepEqual(await call(session, 'save_pending_capture', []), { err: 'save_pending_capture 收到空 PNG' });
  });

  await check('commands answer with their own results', async () => {
    assert.deepEqual(await call(session, 'get_admin_autostart'), { ok: false });
    assert.deepEqual(await call(session, 'disclaimer_needed', [9]), { ok: false });
    assert.deepEqual(await call(session, 'restart_as_admin'), { err: '以管理员身份启动功能已暂时停用' });
    assert.deepEqual(await call(session, 'set_max_restorable_pins', { count: 50 }), { ok: null });
    // Read in the page: the driver's own transport does not keep the record's key order.
    const keys = await session.run('async () => Object.keys(await window.__vantrixBridge.invoke("get_settings"))');
    assert.equal(keys.length, 97);
    assert.equal(keys[0], 'capture_shortcut');
    assert.equal((await call(session, 'get_settings')).ok.max_restorable_closed_pins, 20);
  });

  await check('pages read and write files through the shell', async () => {
    // The program's own data folder: pages may use it whole.
    const dir = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'e2e');
    mkdirSync(dir, { recursive: true });
    const text = join(dir, 'note.txt');
    const png = join(dir, 'saved.png');
    assert.equal(await op(session, 'fs.exists', { path: text }), false);
    assert.equal(await op(session, 'fs.writeTextFile', { path: text, text: '你好, Vantrix' }), null);
    assert.equal(readFileSync(text, 'utf8'), '你好, Vantrix');
    assert.equal(await op(session, 'fs.exists', { path: text }), true);
    assert.equal(await op(session, 'fs.readTextFile', { path: text }), '你好, Vantrix');
    const b64 = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 255]).toString('base64');
    assert.equal(await op(session, 'fs.writeFile', { path: png, base64: b64 }), null);
    assert.deepEqual([...readFileSync(png)], [0x89, 0x50, 0x4e, 0x47, 0, 255]);
    assert.equal(await op(session, 'fs.readFile', { path: png }), b64);
    await assert.rejects(op(session, 'fs.readFile', { path: join(dir, 'missing') }), /读取文件失败/);
    await assert.rejects(op(session, 'fs.writeTextFile', { path: join(dir, 'no', 'such', 'f') , text: 'x' }), /写入文件失败/);
  });

  await check('open_settings_window shows the one settings window', async () => {
    // The page's own window label, for the window the session is on.
    const labelOf = async (h) => {
      await session.switchTo(h);
      await session.waitFor('() => !!window.__vantrixBridge', `the bridge in window ${h}`);
      return op(session, 'window.label');
    };
    const settingsHandle = async () => {
      const until = Date.now() + 20000;
      for (;;) {
        for (const h of await session.handles()) if (h !== mainHandle && (await labelOf(h)) === 'settings') return h;
        if (Date.now() > until) throw new Error('no settings window among the sessions windows');
        await new Promise((r) => setTimeout(r, 100));
      }
    };
    for (let round = 0; round < 2; round++) {
      await session.switchTo(mainHandle);
      assert.deepEqual(await call(session, 'open_settings_window'), { ok: null });
      assert.equal((await op(session, 'test.windows')).filter((l) => l === 'settings').length, 1);
      await session.switchTo(await settingsHandle());
      assert.equal(await op(session, 'window.isVisible'), true);
      // Hidden again (as closing it does), the next call brings the same window back.
      if (round === 0) {
        assert.equal(await op(session, 'window.hide'), null);
        assert.equal(await op(session, 'window.isVisible'), false);
      }
    }
    await session.switchTo(mainHandle);
  });

  // 300000 bytes go in two pieces, put together by the shell.
  await check('picture bytes travel as a raw body, into a save folder, under any name', async () => {
    const path = join(process.env.HOME, 'Pictures', '截图 #1%.png');
    const header = { 'x-path': encodeURIComponent(path) };
    const picture = bytes(300000);
    assert.deepEqual(await call(session, 'fs.writeNewFile', picture, header), { ok: path });
    assert.deepEqual([...readFileSync(path)], picture);
    // Never replaced: the next one gets a counter.
    assert.deepEqual(await call(session, 'fs.writeNewFile', [1], header), { ok: join(process.env.HOME, 'Pictures', '截图 #1%_1.png') });
    // A save folder takes new files only.
    assert.match((await call(session, 'fs.writeFile', [1], header)).err, /^页面无权访问此路径/);
    assert.deepEqual([...readFileSync(path)], picture);
    // Pieces in any order: only the one that completes the body writes, and answers.
    const pieces = join(process.env.HOME, 'Pictures', 'pieces.png');
    assert.deepEqual(await session.run(PIECE, 'fs.writeNewFile', pieces, 'e2e-order', 3, 5, [4, 5]), [202, '']);
    assert.deepEqual(await session.run(PIECE, 'fs.writeNewFile', pieces, 'e2e-order', 0, 5, [1, 2, 3]), [200, JSON.stringify(pieces)]);
    assert.deepEqual([...readFileSync(pieces)], [1, 2, 3, 4, 5]);
  });

  await check('paths no feature needs are refused', async () => {
    const rc = join(process.env.HOME, '.bashrc');
    writeFileSync(rc, 'original');
    const refused = /页面无权访问此路径/;
    await assert.rejects(op(session, 'fs.writeTextFile', { path: rc, text: 'rm -rf ~' }), refused);
    await assert.rejects(op(session, 'fs.writeFile', { path: rc, base64: 'eA==' }), refused);
    await assert.rejects(op(session, 'fs.writeNewFile', { path: rc, base64: 'eA==' }), refused);
    await assert.rejects(op(session, 'fs.readTextFile', { path: rc }), refused);
    await assert.rejects(op(session, 'fs.exists', { path: rc }), refused);
    assert.match((await call(session, 'fs.writeFile', [1, 2], { 'x-path': encodeURIComponent(rc) })).err, refused);
    // A body big enough to go in pieces is refused at its first one, before it is held.
    assert.match((await call(session, 'fs.writeFile', bytes(600000), { 'x-path': encodeURIComponent(rc) })).err, refused);
    const [status, text] = await session.run(PIECE, 'fs.writeFile', rc, 'e2e-refused', 0, 20, [1, 2]);
    assert.equal(status, 422);
    assert.match(text, refused);
    const detour = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', '..', '..', '.bashrc');
    await assert.rejects(op(session, 'fs.writeTextFile', { path: detour, text: 'x' }), refused);
    assert.equal(readFileSync(rc, 'utf8'), 'original');
  });

  const kinds = ['annotator', 'editor', 'pin-1', 'settings', 'custom-shot', 'guide', 'notify-guide', 'disclaimer'];
  const byLabel = { main: mainHandle };
  await check('every window kind opens with its page', async () => {
    for (const label of kinds) await op(session, 'test.openWindow', { label });
    const labels = await op(session, 'test.windows');
    assert.deepEqual([...labels].sort(), ['main', ...kinds].sort());
    let handles = [];
    for (let i = 0; i < 100 && handles.length < kinds.length + 1; i++) {
      handles = await session.handles();
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.equal(handles.length, kinds.length + 1, 'every window is a browsing context of the session');
    for (const h of handles) {
      await session.switchTo(h);
      await session.waitFor('() => !!window.__vantrixBridge', `the bridge in window ${h}`);
      byLabel[await op(session, 'window.label')] = h;
    }
    assert.deepEqual(Object.keys(byLabel).sort(), ['main', ...kinds].sort());
  });

  const watched = ['e2e-all', 'e2e-one', 'annotator-prefs-changed', 'language-changed', 'ui-theme-changed', 'ui-font-changed', 'uia-anim-changed'];
  await check('native events reach every page; a window-targeted one only its window', async () => {
    for (const h of Object.values(byLabel)) {
      await session.switchTo(h);
      await session.run(RECORD, watched);
    }
    await session.switchTo(byLabel.main);
    await op(session, 'test.emit', { event: 'e2e-all', payload: { n: 1, text: '中文 "quoted"' } });
    await op(session, 'test.emit', { event: 'e2e-one', payload: 'only', label: 'pin-1' });
    // A real module's event: a capture preference setter tells every page.
    assert.deepEqual(await call(session, 'set_shortcut_hints', { enabled: false }), { ok: null });
    // The settings page's four broadcasts.
    await session.switchTo(byLabel.settings);
    const broadcasts = [
      ['language-changed', 'ja'],
      ['ui-theme-changed', 'dark'],
      ['ui-font-changed', { family: 'Noto Sans', size: 15 }],
      ['uia-anim-changed', 20],
    ];
    for (const [e, p] of broadcasts) await session.run('(e, p) => window.__vantrixBridge.emitAll(e, p)', e, p);
    for (const [label, h] of Object.entries(byLabel)) {
      await session.switchTo(h);
      const got = await session.waitFor('() => window.__got.length >= 6 && window.__got', `events in ${label}`);
      await new Promise((r) => setTimeout(r, 200));
      const all = await session.run('() => window.__got');
      const expected = [
        ['e2e-all', { n: 1, text: '中文 "quoted"' }],
        ['annotator-prefs-changed', null],
        ...broadcasts,
      ];
      if (label === 'pin-1') expected.splice(1, 0, ['e2e-one', 'only']);
      assert.ok(got.length > 0);
      assert.deepEqual(all, expected, label);
    }
  });

  await check('all 156 names are served', async () => {
    await session.switchTo(byLabel.main);
    const answers = await session.run(CALL_ALL, names);
    assert.equal(Object.keys(answers).length, 156);
    const missing = names.filter((n) => answers[n].err === `Command ${n} not found`);
    assert.deepEqual(missing, []);
    const silent = names.filter((n) => /no answer/.test(answers[n].err || ''));
    assert.deepEqual(silent, []);
    const notAvailable = names.filter((n) => (answers[n].err || '').startsWith('NOT_AVAILABLE:'));
    writeFileSync(join(outDir, 'answers.json'), JSON.stringify(answers, null, 2));
    console.log(`     ${notAvailable.length} of 156 answer NOT_AVAILABLE`);
  });

  await session.switchTo(byLabel.main);
  await op(session, 'test.quit').catch(() => {});
} finally {
  await session.end();
  driver.kill();
}

report();
