// Sound against picture in a recording, measured with a test signal: a player shows a white
// square and beeps at the same moments, once a second. The player's own lag between the two
// is unknown but steady, so what a recording adds is the change of the offset between the
// beeps before a pause and those after it.
//   node av_sync.mjs play                      shows and plays the signal until ended
//   node av_sync.mjs <file> <until> <from>    prints the offsets of the flashes before
//                                             `until` s and after `from` s (used by the bench)
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

export const SIGNAL = { size: 240, beepHz: 2000, periodS: 2, onS: 0.2 };

// Starts the player in the top-left corner of the screen, its sound on the default sink.
export function startSignal() {
  const { size, beepHz, periodS, onS } = SIGNAL;
  const on = `lt(mod(t,${periodS}),${onS})`;
  const graph =
    `color=c=black:s=${size}x${size}:r=60,drawbox=c=white:t=fill:enable='${on}'[out0];` +
    `aevalsrc='if(${on},0.8*sin(2*PI*${beepHz}*t),0)':s=48000[out1]`;
  return spawn('ffplay', ['-hide_banner', '-loglevel', 'error', '-noborder', '-left', '0', '-top', '0', '-f', 'lavfi',
    graph], { stdio: 'ignore', env: { ...process.env, SDL_AUDIODRIVER: 'pulseaudio' } });
}

function raw(args) {
  const r = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', ...args], { maxBuffer: 1 << 28 });
  if (r.status !== 0) throw new Error(`ffmpeg ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

// Times (s) where a level rises above half its range after at least `quiet` s below it.
function rises(levels, step, quiet) {
  const lo = Math.min(...levels);
  const hi = Math.max(...levels);
  const mid = (lo + hi) / 2;
  const out = [];
  let below = 0;
  for (let i = 0; i < levels.length; i++) {
    if (levels[i] < mid) {
      below += step;
    } else {
      if (below >= quiet && i > 0) out.push(i * step);
      below = 0;
    }
  }
  return hi - lo > 0 ? out : [];
}

// Onsets of the flashes (from the frames' mean brightness; the stream is at a constant
// rate) and of the beeps (from 5 ms loudness steps of the band above the steady tone).
export function onsets(file) {
  const probe = JSON.parse(spawnSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries',
    'stream=r_frame_rate', '-of', 'json', file]).stdout.toString());
  const [num, den] = probe.streams[0].r_frame_rate.split('/').map(Number);
  const frames = raw(['-i', file, '-map', '0:v:0', '-vf', 'scale=1:1:flags=area,format=gray', '-f', 'rawvideo', '-']);
  const rate = 8000;
  const pcm = raw(['-i', file, '-map', '0:a:0', '-af', `highpass=f=${SIGNAL.beepHz / 2},highpass=f=${SIGNAL.beepHz / 2}`,
    '-ac', '1', '-ar', String(rate), '-f', 's16le', '-']);
  const win = rate / 200;
  const loud = [];
  for (let i = 0; i + win * 2 <= pcm.length / 2; i += win) {
    let s = 0;
    for (let k = 0; k < win; k++) s += Math.abs(pcm.readInt16LE((i + k) * 2));
    loud.push(s / win);
  }
  const quiet = (SIGNAL.periodS - SIGNAL.onS) * 0.6;
  return { video: rises([...frames], den / num, quiet), audio: rises(loud, 1 / 200, quiet) };
}

// Offset (s, sound minus picture) of each flash that has a beep near it, with its time.
export function offsets(file) {
  const { video, audio } = onsets(file);
  const out = [];
  for (const v of video) {
    const near = audio.filter((a) => Math.abs(a - v) < SIGNAL.periodS * 0.4);
    if (near.length === 1) out.push({ at: v, offset: near[0] - v });
  }
  return out;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};

// The median offset of the flashes before `until` seconds of the file and of those after
// `from`, and their difference.
export function drift(file, until, from) {
  const all = offsets(file);
  const before = median(all.filter((o) => o.at < until).map((o) => o.offset));
  const after = median(all.filter((o) => o.at > from).map((o) => o.offset));
  return { before, after, drift: after - before, all };
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.argv[2] === 'play') {
  const player = startSignal();
  process.on('SIGTERM', () => player.kill());
  player.on('exit', () => process.exit(0));
} else if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [file, until, from] = process.argv.slice(2);
  const d = drift(file, Number(until), Number(from));
  const ms = (x) => `${(x * 1000).toFixed(0)} ms`;
  console.log(`  sound minus picture: before the pause ${ms(d.before)}, after it ${ms(d.after)}, drift ${ms(d.drift)}`);
  console.log(`  per flash: ${d.all.map((o) => `${o.at.toFixed(2)}s ${ms(o.offset)}`).join(', ')}`);
}
