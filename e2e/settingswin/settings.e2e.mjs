// The settings window in the real program: opened from the tray menu with a stored place
// that lies off every monitor (it opens centred at its default size); every pane shows; one
// change in each pane that has a control of a built feature lands in settings.json and is
// shown again after reopening; start at log-on writes and reads the autostart entry; moving
// and closing stores the new geometry. Screenshots of the panes go to the output folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { checkList, closeConsole, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';
import { trayMenu } from '../lib/tray_menu.mjs';
import { sleep, waitUntil } from '../lib/waits.mjs';

const [binary, outDir, desktopOut] = process.argv.slice(2);
const { check, report } = checkList();
const configDir = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
const settingsFile = join(configDir, 'settings.json');
const autostartFile = join(process.env.XDG_CONFIG_HOME, 'autostart', 'Vantrix.desktop');
const readSettings = () => JSON.parse(readFileSync(settingsFile, 'utf8'));


const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });

// The driver's program, once its session is over. Ending the session can fail on a loaded
// machine; the program would then run on with this run's output open, and the run would never
// end, so after a wait it is ended here, and said so.
async function endProgram(driver) {
  const programs = () => {
    try {
      return run('pgrep', ['-P', String(driver.pid)]).split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
  const until = Date.now() + 30000;
  while (programs().length && Date.now() < until) await sleep(200);
  const left = programs();
  if (left.length) {
    console.log(`the program did not end with its session; ending it (${left.join(' ')})`);
    for (const pid of left) {
      try {
        process.kill(Number(pid), 'SIGKILL');
      } catch {
        // gone meanwhile
      }
    }
  }
  driver.kill();
}
const { trayItem, menuLayout, clickMenu } = trayMenu(desktopOut);
// The settings window's client geometry as the X server has it.
const xGeometry = () => {
  const id = run('xdotool', ['search', '--onlyvisible', '--name', '^Vantrix Settings$']).trim().split('\n')[0];
  const g = Object.fromEntries(
    run('xdotool', ['getwindowgeometry', '--shell', id]).trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]),
  );
  return { id, x: g.X, y: g.Y, w: g.WIDTH, h: g.HEIGHT };
};

// The stored place lies left of the only monitor.
mkdirSync(configDir, { recursive: true });
// No automatic update check of its own comes between the update pane's check and its answer.
writeFileSync(settingsFile, JSON.stringify({
  language: 'en', settings_window_geometry: { x: -3000, y: 100, w: 900, h: 700 },
  update_check_on_startup: false, update_interval_enabled: false,
}), { mode: 0o600 });

let { driver, session } = await openConsole(binary);
let mainHandle = await session.current();
let settingsHandle = null;
let movedTo = null;
const inSettings = async (fn, ...args) => {
  await session.switchTo(settingsHandle);
  return session.run(fn, ...args);
};
const settingsCall = (cmd, args) => inSettings(PAGE_CALL, cmd, args);
const findSettings = () =>
  waitUntil(async () => {
    for (const h of await session.handles()) {
      if (h === mainHandle) continue;
      await session.switchTo(h);
      if ((await session.run(PAGE_OP, 'window.label')) === 'settings') return h;
    }
    return null;
  }, 'the settings page');
const loaded = () => inSettings(`() => !!document.querySelector('[data-pane]') && !document.querySelector('.n-spin-container .n-spin')`);
const goTo = (pane) => inSettings(`(p) => { document.querySelector('[data-pane="' + p + '"]').click(); return true; }`, pane);
const click = (sel) => inSettings(`(s) => { const e = document.querySelector(s); if (!e) return false; e.click(); return true; }`, sel);
const isOn = (sel) => inSettings(`(s) => { const e = document.querySelector(s); return !!e && (e.classList.contains('n-switch--active') || e.classList.contains('n-checkbox--checked') || e.getAttribute('aria-checked') === 'true'); }`, sel);
const shot = async (name) => writeFileSync(join(outDir, `${name}.png`), await session.screenshot());

try {
  await check('the tray menu opens the settings window', async () => {
    await waitUntil(() => trayItem() && menuLayout().includes("'Settings'"), 'the tray menu');
    clickMenu('Settings');
    settingsHandle = await findSettings();
    assert.equal(await session.run(PAGE_OP, 'window.isVisible'), true);
    await waitUntil(loaded, 'the first load of the settings page');
  });

  await check('a stored place off every monitor opens centred at the default size', async () => {
    const g = await waitUntil(() => xGeometry(), 'the settings window on the X server');
    assert.deepEqual([g.w, g.h], [840, 620]);
    // Centred on the 1280 × 800 screen (the frame's title bar shifts the client down a little).
    assert.ok(Math.abs(g.x + g.w / 2 - 640) <= 2, `centred across: ${JSON.stringify(g)}`);
    assert.ok(Math.abs(g.y + g.h / 2 - 400) <= 40, `centred down: ${JSON.stringify(g)}`);
  });

  await check('every pane shows with its heading and no raw message keys', async () => {
    for (const pane of ['general', 'capture', 'paste', 'ai', 'output', 'hotkey', 'desktop', 'update', 'privacy', 'about']) {
      await goTo(pane);
      const sel = pane === 'hotkey' ? '[data-testid="hotkey-pane"]' : `[data-testid="pane-${pane}"]`;
      const text = await waitUntil(
        () => inSettings(`(s) => { const el = document.querySelector(s); return el && el.offsetParent ? el.innerText : ''; }`, sel),
        `the ${pane} pane`,
      );
      assert.ok(text.length > 20, `${pane} shows text`);
      assert.doesNotMatch(text, /\bsettings\.[a-zA-Z]+\.[a-zA-Z]/, `${pane} shows no raw key`);
      await shot(`en-light-${pane}`);
    }
  });

  // One control per pane; each lands in settings.json.
  const changes = [
    ['capture', '[data-testid="shortcut-hints"]', 'show_shortcut_hints', false],
    ['paste', '[data-testid="convert-file-path"]', 'convert_file_path_to_image', false],
    ['ai', '[data-testid="hide-ai-entry"]', 'hide_ai_entry', true],
    ['output', '[data-testid="auto-save"]', 'auto_save_enabled', true],
    ['hotkey', '[data-row="paste"] .clear', 'paste_hotkey', ''],
    ['privacy', '[data-testid="telemetry"]', 'telemetry_enabled', false],
  ];
  for (const [pane, sel, key, want] of changes) {
    await check(`the ${pane} pane stores ${key}`, async () => {
      await goTo(pane);
      assert.ok(await click(sel), `${sel} is there`);
      await waitUntil(() => readSettings()[key] === want, `${key} = ${JSON.stringify(want)} in settings.json`);
    });
  }

  // The pane was shown above, before any check: a check made elsewhere must not leave it at
  // "Never checked".
  await check('a check made outside the update pane shows its time there', async () => {
    await goTo('general');
    await settingsCall('check_update', {});
    await waitUntil(() => (readSettings().update_last_check ?? 0) !== 0, 'the check stamped in settings.json');
    await goTo('update');
    await waitUntil(async () => /^Last checked: /.test(await inSettings(`() => document.querySelector('[data-testid="pane-update"] .desc')?.innerText ?? ''`)), 'the check\'s time');
  });

  await check('the update pane checks, shows why a check failed, and stores its preferences', async () => {
    await goTo('update');
    const text = (sel) => inSettings(`(s) => document.querySelector(s)?.innerText ?? ''`, sel);
    await waitUntil(() => inSettings(`() => !!document.querySelector('[data-testid="update-interval"]')`), 'the preferences');
    assert.ok(await click('[data-testid="update-check"]'));
    // This build names no release source: the check fails with that reason, shown as text.
    await waitUntil(async () => /^Update check failed: 更新源未配置/.test(await text('[data-testid="update-status"]')), 'the check\'s answer');
    await waitUntil(async () => /^Last checked: /.test(await text('[data-testid="pane-update"] .desc')), 'the check\'s time');
    await shot('en-light-update-checked');
    assert.ok(await click('[data-testid="update-interval"]'));
    await waitUntil(() => readSettings().update_interval_enabled === true, 'update_interval_enabled = true in settings.json');
    assert.notEqual(readSettings().update_last_check ?? 0, 0, 'a manual check is stamped');
  });

  await check('the tray icon preview follows the chosen theme', async () => {
    await goTo('general');
    const preview = () => inSettings(`() => document.querySelector('[data-testid="tray-preview"] svg')?.dataset.colour ?? ''`);
    await waitUntil(async () => (await preview()) === '07', 'the default logo');
    assert.ok(await click('[data-testid="tray-auto"]'));
    await waitUntil(async () => (await preview()) === '01', 'the black logo of a light taskbar');
    assert.equal(readSettings().tray_icon_theme, 'auto');
    assert.ok(await click('[data-testid="tray-default"]'));
    await waitUntil(async () => (await preview()) === '07' && readSettings().tray_icon_theme === 'default', 'the default logo again');
  });

  // WebKit joins radios without a name into one group: the arrow keys then walked from the
  // tray icon's choice into the start-at-log-on row and wrote the autostart entry.
  await check('the arrow keys move only within the tray icon\'s own choice', async () => {
    await goTo('general');
    assert.equal(readSettings().tray_icon_theme, 'default');
    const focused = () => inSettings(`() => { const e = document.activeElement; return e?.type === 'radio' ? e.closest('[data-testid]')?.dataset.testid ?? '' : ''; }`);
    assert.ok(await inSettings(`() => { const e = document.querySelector('[data-testid="tray-default"] input'); if (!e) return false; e.focus(); return true; }`));
    run('xdotool', ['windowactivate', '--sync', xGeometry().id]);
    const moved = async (keys, want, theme) => {
      for (const k of keys) run('xdotool', ['key', k]);
      await waitUntil(async () => (await focused()) === want && readSettings().tray_icon_theme === theme, `${want} focused and chosen`);
    };
    await moved(['Right'], 'tray-auto', 'auto');
    // WebKit does not wrap round at a group's end: the row's last choice keeps the focus.
    await moved(['Right', 'Right', 'Left'], 'tray-default', 'default');
    assert.notEqual(readSettings().autostart, true);
    assert.equal(existsSync(autostartFile), false, 'no autostart entry');
  });

  await check('the about pane opens its web site and e-mail links in the default handler', async () => {
    const opened = () => (existsSync(join(outDir, 'opened')) ? readFileSync(join(outDir, 'opened'), 'utf8') : '');
    await goTo('about');
    assert.ok(await click('[data-testid="about-site"]'));
    await waitUntil(() => opened().includes('https://vantrix.app\n'), 'the web site handed to the opener');
    assert.ok(await click('[data-testid="about-email"]'));
    await waitUntil(() => opened().includes('mailto:support@vantrix.app\n'), 'the e-mail link handed to the opener');
    const refused = await settingsCall('open_url', { url: 'file:///etc/passwd' });
    assert.equal(refused.err, '仅支持 http/https/mailto/tel/ftp 链接');
    assert.doesNotMatch(opened(), /passwd/);
  });

  await check('start at log-on writes the autostart entry with the program in its Exec line', async () => {
    await goTo('general');
    assert.ok(await click('[data-testid="launch-user"] input') || (await click('[data-testid="launch-user"]')));
    await waitUntil(() => existsSync(autostartFile), 'the autostart entry');
    const exec = readFileSync(autostartFile, 'utf8').match(/^Exec=(.*)$/m);
    assert.ok(exec, 'an Exec line');
    assert.equal(exec[1], `"${join(dirname(binary), 'vantrix')}"`);
    await waitUntil(() => readSettings().autostart === true, 'autostart = true in settings.json');
    assert.deepEqual(await settingsCall('get_autostart'), { ok: true });
  });

  await check('deleting the entry by hand makes get_autostart false', async () => {
    rmSync(autostartFile);
    assert.deepEqual(await settingsCall('get_autostart'), { ok: false });
    assert.equal(readSettings().autostart, true);
  });

  await check('moving and closing the window stores its new geometry; it only hides', async () => {
    const g = xGeometry();
    run('xdotool', ['windowmove', '--sync', g.id, '100', '60']);
    const moved = await waitUntil(() => {
      const now = xGeometry();
      return now.x !== g.x || now.y !== g.y ? now : null;
    }, 'the window to move');
    run('xdotool', ['windowactivate', '--sync', g.id]);
    run('xdotool', ['key', 'alt+F4']);
    movedTo = moved;
    const stored = await waitUntil(() => readSettings().settings_window_geometry?.x !== -3000 && readSettings().settings_window_geometry, 'the stored geometry');
    assert.deepEqual([stored.w, stored.h], [moved.w, moved.h]);
    assert.ok(Math.abs(stored.x - moved.x) <= 20 && Math.abs(stored.y - moved.y) <= 60, `${JSON.stringify(stored)} vs ${JSON.stringify(moved)}`);
    await session.switchTo(mainHandle);
    assert.ok((await session.run(PAGE_OP, 'test.windows')).includes('settings'), 'the window still exists');
    await waitUntil(async () => (await inSettings(PAGE_OP, 'window.isVisible')) === false, 'the window hidden');
  });

  await check('reopened, the window shows the changed values where it was closed', async () => {
    await session.switchTo(settingsHandle);
    await session.run(`() => { location.reload(); return true; }`);
    await sleep(200);
    clickMenu('Settings');
    await waitUntil(async () => (await inSettings(PAGE_OP, 'window.isVisible')) === true, 'the window shown again');
    const again = await waitUntil(() => xGeometry(), 'the settings window on the X server');
    assert.deepEqual([again.x, again.y, again.w, again.h], [movedTo.x, movedTo.y, movedTo.w, movedTo.h], 'where it was closed');
    await waitUntil(loaded, 'the reload');
    await goTo('capture');
    assert.equal(await isOn('[data-testid="shortcut-hints"]'), false);
    await goTo('privacy');
    assert.equal(await isOn('[data-testid="telemetry"]'), false);
    await goTo('ai');
    assert.equal(await isOn('[data-testid="hide-ai-entry"]'), true);
    await goTo('output');
    assert.equal(await isOn('[data-testid="auto-save"]'), true);
    await goTo('general');
    // The entry was deleted by hand: the page shows the real state, off.
    assert.equal(await inSettings(`() => document.querySelector('[data-testid="launch-mode"] .n-radio-button--checked')?.innerText.trim() ?? ''`), 'Off');
  });

  // A recording left running while its pane or the window was out of sight took the next key
  // typed anywhere in the window as a global hot key.
  const entryText = () => inSettings(`() => document.querySelector('[data-row="capture"] [data-testid="hotkey-entry"]')?.innerText.trim() ?? ''`);
  const leaves = [
    ['going to another pane', async () => {}],
    ['closing the window', async (shown) => {
      run('xdotool', ['windowactivate', '--sync', xGeometry().id]);
      run('xdotool', ['key', 'alt+F4']);
      await waitUntil(async () => (await inSettings(PAGE_OP, 'window.isVisible')) === false, 'the window hidden');
      // Alt of Alt+F4 reaches the page first, and a recording shows it as "Alt + …".
      await waitUntil(async () => (await entryText()) === shown, 'the recording ended in the hidden window');
      clickMenu('Settings');
      await waitUntil(async () => (await inSettings(PAGE_OP, 'window.isVisible')) === true, 'the window shown again');
    }],
  ];
  for (const [how, leave] of leaves) {
    await check(`a hot-key recording ends on ${how}: the letter typed next goes into the feedback box`, async () => {
      const stored = readSettings().capture_shortcut;
      await goTo('hotkey');
      const shown = await entryText();
      assert.ok(await click('[data-row="capture"] [data-testid="hotkey-entry"]'));
      await waitUntil(async () => /Press a key/.test(await entryText()), 'the recording');
      await leave(shown);
      await goTo('about');
      if (!(await inSettings(`() => !!document.querySelector('[data-testid="feedback-text"]')`))) assert.ok(await click('[data-testid="feedback-open"]'));
      const box = '[data-testid="feedback-text"] textarea';
      await waitUntil(() => inSettings(`(s) => { const e = document.querySelector(s); if (!e) return false; e.focus(); return document.activeElement === e; }`, box), 'the feedback box focused');
      run('xdotool', ['windowactivate', '--sync', xGeometry().id]);
      run('xdotool', ['type', '--delay', '50', 'h']);
      await waitUntil(async () => (await inSettings(`(s) => document.querySelector(s)?.value ?? ''`, box)) === 'h', 'the letter in the feedback box');
      assert.equal(readSettings().capture_shortcut, stored);
      // The form keeps its text for the next opening: emptied for the next case.
      await inSettings(`(s) => { const e = document.querySelector(s); e.value = ''; e.dispatchEvent(new Event('input', { bubbles: true })); return true; }`, box);
      assert.ok(await click('[data-testid="feedback-close"]'));
    });
  }

  await check('the window frame follows the stored UI theme', async () => {
    for (const theme of ['dark', 'light']) {
      assert.deepEqual(await settingsCall('set_ui_theme', { theme }), { ok: null });
      assert.deepEqual(await settingsCall('refresh_settings_title_bar'), { ok: null });
      // The hint window managers read for the frame's colours.
      await waitUntil(() => run('xprop', ['-id', xGeometry().id, '_GTK_THEME_VARIANT']).includes(`"${theme}"`), `the ${theme} frame`);
    }
  });

  // The side column keeps its width: at the largest UI font sizes "Presentation" and
  // "Diagnostics" were broken mid-word and the longer menu pushed About out of the window.
  await check('at a UI font size of 20 px the side menu keeps its words whole and About in the window', async () => {
    assert.deepEqual(await settingsCall('set_ui_font', { family: 'Microsoft YaHei', size: 20 }), { ok: null });
    await inSettings(`() => { location.reload(); return true; }`);
    await sleep(200);
    await waitUntil(loaded, 'the reload');
    await waitUntil(() => inSettings(`() => getComputedStyle(document.body).fontSize === '20px'`), 'the 20 px font');
    await goTo('general');
    const menu = await inSettings(`() => {
      const broken = [];
      for (const label of document.querySelectorAll('.nav-label')) {
        const text = label.firstChild;
        for (const m of (text?.textContent ?? '').matchAll(/[^ ]+/g)) {
          const r = document.createRange();
          r.setStart(text, m.index);
          r.setEnd(text, m.index + m[0].length);
          if (r.getClientRects().length !== 1) broken.push(m[0]);
        }
      }
      return { broken, aboutBottom: document.querySelector('[data-pane=about]').getBoundingClientRect().bottom, height: innerHeight };
    }`);
    await shot('en-light-general-20px');
    assert.deepEqual(menu.broken, []);
    assert.ok(menu.aboutBottom <= menu.height, `About ends at ${menu.aboutBottom} of ${menu.height}`);
    assert.deepEqual(await settingsCall('set_ui_font', { family: 'Microsoft YaHei', size: 14 }), { ok: null });
  });

  // Screenshots: two panes in Arabic and Japanese, light and dark.
  for (const [lang, theme] of [['ar', 'light'], ['ar', 'dark'], ['ja', 'light'], ['ja', 'dark'], ['en', 'dark']]) {
    await check(`screenshots in ${lang}, ${theme}`, async () => {
      assert.deepEqual(await settingsCall('set_language', { lang }), { ok: null });
      assert.deepEqual(await settingsCall('set_ui_theme', { theme }), { ok: null });
      await inSettings(`() => { location.reload(); return true; }`);
      await sleep(200);
      await waitUntil(loaded, 'the reload');
      const panes = lang === 'en' ? ['general', 'capture', 'paste', 'ai', 'output', 'hotkey', 'desktop', 'update', 'privacy', 'about'] : ['general', 'output'];
      for (const pane of panes) {
        await goTo(pane);
        await sleep(150);
        await shot(`${lang}-${theme}-${pane}`);
      }
      if (lang === 'ar') assert.equal(await inSettings(`() => document.documentElement.dir`), 'rtl');
    });
  }

  await check('the next start opens the window at the stored place and size', async () => {
    const stored = readSettings().settings_window_geometry;
    await closeConsole({ driver, session }, 'the first program to end', 30000);
    ({ driver, session } = await openConsole(binary));
    mainHandle = await session.current();
    assert.deepEqual(await session.run(PAGE_CALL, 'open_settings_window'), { ok: null });
    settingsHandle = await findSettings();
    const g = await waitUntil(() => xGeometry(), 'the settings window on the X server');
    assert.deepEqual([g.w, g.h], [stored.w, stored.h]);
    assert.ok(Math.abs(g.x - stored.x) <= 20 && Math.abs(g.y - stored.y) <= 60, `${JSON.stringify(g)} vs ${JSON.stringify(stored)}`);
  });
} finally {
  await session.end();
  await endProgram(driver);
}
report();
process.exit(0);
