// Recording end to end, through the real program's command bridge: the files that come out
// are checked with ffprobe and ffmpeg's volume meter.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, statSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { checkList, openConsole, PAGE_CALL } from '../bridge/webdriver.mjs';
import { waitUntil } from '../lib/waits.mjs';
import { drift, startSignal } from './av_sync.mjs';

const [binary, outDir] = process.argv.slice(2);
const { check, report } = checkList();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-print_format', 'json', '-show_streams', '-show_format', file]);
  const j = JSON.parse(out.toString());
  const video = j.streams.find((s) => s.codec_type === 'video');
  const audio = j.streams.find((s) => s.codec_type === 'audio');
  return { video, audio, duration: Number(j.format.duration) };
}

// Mean and peak level in dB of the first audio track, over [from, from + length) seconds.
function level(file, from, length) {
  const r = spawnSync('ffmpeg', ['-hide_banner', '-ss', String(from), '-t', String(length), '-i', file, '-map', '0:a:0',
    '-af', 'volumedetect', '-f', 'null', '-']);
  const text = r.stderr.toString();
  const num = (key) => {
    const m = text.match(new RegExp(`${key}: (-?[0-9.]+|-inf) dB`));
    return !m ? NaN : m[1] === '-inf' ? -Infinity : Number(m[1]);
  };
  return { mean: num('mean_volume'), max: num('max_volume') };
}

const { driver, session } = await openConsole(binary);
// The flashing, beeping square in the screen's top-left corner (above the console, mapped
// after it), from the start so that it has settled by the check that measures it.
const signal = startSignal();
await waitUntil(() => spawnSync('xwininfo', ['-root', '-tree']).stdout.toString().includes('240x240+0+0'), 'the signal window');
const call = (cmd, args = {}) => session.run(PAGE_CALL, cmd, args);
// Records for `ms` of wall time, then stops; the recording's own length is what is checked.
async function record(args, ms, during) {
  const started = await call('start_record', args);
  assert.ok('ok' in started, JSON.stringify(started));
  if (during) await during();
  else await sleep(ms);
  const stopped = await call('stop_record', {});
  assert.ok('ok' in stopped, JSON.stringify(stopped));
  assert.ok(existsSync(stopped.ok), stopped.ok);
  return stopped.ok;
}

try {
  await check('nothing to stop, and the device list shows the private sound server', async () => {
    assert.deepEqual(await call('stop_record', {}), { err: '当前没有进行中的录制' });
    assert.deepEqual(await call('set_record_paused', { paused: true }), { err: '当前没有进行中的录制' });
    const devices = (await call('list_audio_devices')).ok;
    const speaker = devices.find((d) => d.id === 'vxtone');
    // The driver's transport does not keep key order; the keys themselves are checked.
    assert.deepEqual(Object.keys(speaker).sort(), ['id', 'is_default', 'kind', 'name']);
    assert.equal(speaker.kind, 'speaker');
    assert.equal(speaker.is_default, true);
    assert.ok(!devices.some((d) => d.id.endsWith('.monitor')), 'monitors are not microphones');
  });

  let mp4 = '';
  await check('an MP4 of a region has its size, H.264 and the tone as AAC', async () => {
    const started = await call('start_record', { region: [100, 80, 640, 360], spk: true, spkId: '' });
    assert.ok('ok' in started, JSON.stringify(started));
    assert.deepEqual(await call('start_record', {}), { err: '已有录制进行中' });
    await sleep(3000);
    const stopped = await call('stop_record', {});
    assert.ok('ok' in stopped, JSON.stringify(stopped));
    mp4 = stopped.ok;
    assert.equal(mp4, started.ok);
    const p = probe(mp4);
    assert.equal(p.video.codec_name, 'h264');
    assert.equal(p.video.width, 640);
    assert.equal(p.video.height, 360);
    assert.equal(p.audio?.codec_name, 'aac');
    assert.ok(p.duration > 2 && p.duration < 4.5, `duration ${p.duration}`);
    const l = level(mp4, 0.5, 1.5);
    assert.ok(l.mean > -30, `mean level ${l.mean} dB`);
  });

  await check('WebM: VP9 scaled to the quality height at the asked rate', async () => {
    // The whole 1920x1080 screen at "sd" comes out 1280x720.
    const file = await record({ format: 'webm', quality: 'sd', fps: 20, spk: false }, 2500);
    assert.match(file, /\.webm$/);
    const p = probe(file);
    assert.equal(p.video.codec_name, 'vp9');
    assert.equal(p.video.width, 1280);
    assert.equal(p.video.height, 720);
    assert.equal(p.video.r_frame_rate, '20/1');
    assert.equal(p.audio, undefined);
  });

  await check('GIF: palette pass at the GIF rate, region size, no sound', async () => {
    const file = await record({ gif: true, fps: 10, region: [0, 0, 321, 240], mic: true, format: 'webm' }, 2000);
    assert.match(file, /\.gif$/);
    const p = probe(file);
    assert.equal(p.video.codec_name, 'gif');
    assert.equal(p.video.width, 320);
    assert.equal(p.video.height, 240);
    assert.equal(p.video.r_frame_rate, '10/1');
    assert.equal(p.audio, undefined);
  });

  await check('a 2 s pause in a 6 s recording leaves a file of about 4 s', async () => {
    const before = Date.now();
    const file = await record({ region: [0, 0, 320, 240] }, 0, async () => {
      await sleep(2000);
      assert.deepEqual(await call('set_record_paused', { paused: true }), { ok: null });
      await sleep(2000);
      assert.deepEqual(await call('set_record_paused', { paused: false }), { ok: null });
      await sleep(2000);
    });
    const wall = (Date.now() - before) / 1000;
    const p = probe(file);
    copyFileSync(file, join(outDir, 'paused.mp4'));
    // Everything from the start command to the stop's answer, less the 2 s between the pause's
    // answer and the resume command, is the most the file may hold; the two 2 s stretches
    // are the least.
    const detail = `duration ${p.duration} video ${p.video.duration} audio ${p.audio?.duration} wall ${wall}`;
    assert.ok(p.duration > 3.5 && p.duration < wall - 2, detail);
    assert.equal(p.audio?.codec_name, 'aac');
    // Each stretch's sound spans its picture, give or take the sound's 10 ms steps and the
    // last AAC frame.
    assert.ok(Math.abs(Number(p.audio.duration) - Number(p.video.duration)) < 0.3, detail);
  });

  await check('sound keeps step with the picture across a pause', async () => {
    // The player's flashes and beeps have an offset of their own, steady once it has played
    // a while (started with the run); what the recording adds is the change across the pause.
    const stretch = 5000;
    const file = await record({ region: [0, 0, 240, 240] }, 0, async () => {
      await sleep(stretch);
      assert.deepEqual(await call('set_record_paused', { paused: true }), { ok: null });
      await sleep(2000);
      assert.deepEqual(await call('set_record_paused', { paused: false }), { ok: null });
      await sleep(stretch);
    });
    copyFileSync(file, join(outDir, 'av-sync.mp4'));
    // The pause lies after the first stretch's time and before it plus the start's own.
    const d = drift(file, stretch / 1000, stretch / 1000 + 2.5);
    const detail = d.all.map((o) => `${o.at.toFixed(2)}s ${(o.offset * 1000).toFixed(0)} ms`).join(', ');
    assert.ok(Number.isFinite(d.drift), `flashes without their beeps on one side of the pause: ${detail}`);
    assert.ok(Math.abs(d.drift) < 0.1, `sound moved ${(d.drift * 1000).toFixed(0)} ms against the picture: ${detail}`);
  });

  await check('muting the system sound leaves that span silent', async () => {
    // The sound's time 0 lies between the start command and its answer, so the muted span
    // surely covers [mute answered − start sent, unmute sent − start answered].
    const sent = Date.now();
    let answered = 0;
    let from = 0;
    let to = 0;
    const file = await record({ region: [0, 0, 320, 240] }, 0, async () => {
      answered = Date.now();
      await sleep(1500);
      assert.deepEqual(await call('set_record_audio', { spk: false }), { ok: null });
      from = (Date.now() - sent) / 1000;
      // Long enough that the span stays measurable when the start itself takes seconds
      // (the sound server's first sound, the encoder's first frame) on a loaded machine.
      await sleep(5000);
      to = (Date.now() - answered) / 1000;
      assert.deepEqual(await call('set_record_audio', { spk: true }), { ok: null });
      await sleep(2000);
    });
    copyFileSync(file, join(outDir, 'muted.mp4'));
    const span = `${from}-${to}`;
    assert.ok(to - from > 1, `muted span ${span} too short to measure`);
    const loud = level(file, 0.1, 1.0);
    const muted = level(file, from + 0.4, to - from - 0.8);
    const after = level(file, to + 1.5, 0.8);
    assert.ok(loud.mean > -30, `before ${loud.mean} dB`);
    assert.ok(muted.max < -80, `muted span ${span} peaks at ${muted.max} dB`);
    assert.ok(after.mean > -30, `after ${after.mean} dB`);
  });

  await check('a region outside the screen fails the start with the encoder\'s reason', async () => {
    const r = await call('start_record', { region: [5000, 5000, 200, 200] });
    assert.match(r.err ?? '', /^启动 ffmpeg 失败: .+/);
    assert.deepEqual(await call('stop_record', {}), { err: '当前没有进行中的录制' });
  });

  await check('probe, save to the default folder with unique names, rename, delete', async () => {
    const facts = (await call('probe_recording', { path: mp4 })).ok;
    assert.equal(facts.width, 640);
    assert.equal(facts.height, 360);
    assert.ok(facts.durationMs > 2000, String(facts.durationMs));
    assert.equal(facts.sizeBytes, statSync(mp4).size);
    assert.match(facts.cover, /^data:image\/jpeg;base64,\/9j\//);
    const copy = join(dirname(mp4), 'again.mp4');
    copyFileSync(mp4, copy);
    const first = (await call('save_recording_default', { src: mp4 })).ok;
    const videos = join(process.env.HOME, 'Videos', 'Vantrix');
    assert.equal(first, join(videos, basename(mp4)));
    copyFileSync(first, mp4);
    const second = (await call('save_recording_default', { src: mp4 })).ok;
    assert.equal(second, join(videos, basename(mp4).replace('.mp4', '_1.mp4')));
    assert.deepEqual(await call('rename_recording', { src: second, newStem: 'COM1' }), { err: '该文件名为系统保留名，请换一个' });
    assert.deepEqual(await call('rename_recording', { src: second, newStem: 'a|b' }), { err: '文件名不能包含 \\ / : * ? " < > | 或控制字符' });
    const renamed = (await call('rename_recording', { src: second, newStem: ' holiday ' })).ok;
    assert.equal(renamed, join(videos, 'holiday.mp4'));
    assert.deepEqual(await call('rename_recording', { src: first, newStem: 'holiday' }), { err: '同名文件已存在，请换一个名字' });
    assert.deepEqual(await call('delete_tmp_recording', { path: renamed }), { ok: null });
    assert.ok(!existsSync(renamed));
    assert.deepEqual(await call('delete_tmp_recording', { path: join(process.env.HOME, 'x.mp4') }), {
      err: '仅允许删除临时目录或默认录屏目录下的录像',
    });
    assert.deepEqual(await call('delete_tmp_recording', { path: copy }), { ok: null });
  });
} finally {
  await session.end().catch(() => {});
  driver.kill();
  // The player keeps nothing worth a clean end, and under load its sound thread can sit in the
  // sound server past SIGTERM, which kept this script (and the run) waiting after every check.
  signal.kill('SIGKILL');
}
report();
