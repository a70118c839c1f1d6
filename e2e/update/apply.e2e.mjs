// The install started from the running program, then the notice at the next start.
//   apply.e2e.mjs <portable folder> <build's program> <fake desktop> <version>
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { checkList, closeConsole, openConsole, PAGE_CALL, programRunning } from '../bridge/webdriver.mjs';
import { startFakeDesktop } from '../lib/fake_desktop.mjs';
import { waitUntil } from '../lib/waits.mjs';

const [folder, buildProgram, fakeDesktop, version] = process.argv.slice(2);
const { check, report } = checkList();
const marker = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'logs', '.update-succeeded');
const helperLog = join(process.env.XDG_RUNTIME_DIR, 'vantrix', 'vantrix-update-helper.log');
const read = (file) => (existsSync(file) ? readFileSync(file, 'utf8') : '');

const desktop = startFakeDesktop(fakeDesktop, ['--actions']);
await desktop.ready();

const first = await openConsole(join(folder, 'vantrix'));
const call = async (cmd, args) => first.session.run(PAGE_CALL, cmd, args);

await check('the portable folder is recognised', async () => {
  assert.deepEqual(await call('get_distribution_kind'), { ok: 'portable' });
});
await check('the check finds the release', async () => {
  const r = await call('check_update', {});
  assert.ok(r.ok, JSON.stringify(r));
  assert.equal(r.ok.latest_version, version, JSON.stringify(r.ok));
});
await check('the download ends ready', async () => {
  assert.deepEqual(await call('start_update_download'), { ok: null });
  const s = await waitUntil(async () => {
    const r = await call('get_update_state');
    return r.ok && (r.ok.phase === 'ready' || r.ok.phase === 'failed') ? r.ok : null;
  }, 'the download to end', 120000);
  assert.equal(s.phase, 'ready', JSON.stringify(s));
});
await check('apply_update is accepted and the program ends', async () => {
  assert.deepEqual(await call('apply_update'), { ok: null });
  await waitUntil(() => !programRunning(first.driver), 'the program to end', 60000);
});
first.driver.kill();

await check('the helper replaces the folder and the new program answers ready', async () => {
  // The marker is written before the new program is asked for "ready", so the helper's own
  // end is what tells the replacement is over.
  await waitUntil(() => read(helperLog).includes('安装流程结束'), 'the helper to end', 180000);
  assert.match(read(helperLog), /安装流程结束，成功/);
  assert.equal(read(marker), version);
  assert.match(read(join(folder, 'vantrix')), /# new/);
  assert.equal(read(join(folder, 'notes.txt')), 'mine\n');
  const left = readdirSync(dirname(folder)).filter((n) => n !== 'Vantrix');
  assert.deepEqual(left, [], 'no backup beside the folder');
});

await check('the next start shows the after-update notification', async () => {
  const next = await openConsole(buildProgram);
  try {
    const note = await waitUntil(
      () => desktop.notes.find((n) => String(n.body ?? '').includes(`v${version}`)),
      'the after-update notification', 60000);
    assert.equal(note.summary, "You're up to date");
    assert.equal(note.body, `Vantrix has been updated to v${version}`);
    await waitUntil(() => !existsSync(marker), 'the marker to be taken');
  } finally {
    await closeConsole(next).catch(() => next.driver.kill());
  }
});

desktop.proc.kill();
report();
