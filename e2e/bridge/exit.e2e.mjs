// Quitting: the program started normally runs its start-up hook, and on the exit request
// (the signal a session manager sends) runs its exit steps in order and ends with status 0.
// How fast it ends is printed, not asserted: a loaded machine must not fail a correct exit.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [binary, outDir] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const bootstrapLog = join(process.env.XDG_RUNTIME_DIR, 'vantrix', 'bootstrap.log');

let output = '';
const child = spawn(binary, [], { env: process.env, stdio: ['ignore', 'pipe', 'pipe'] });
child.stdout.on('data', (d) => (output += d));
child.stderr.on('data', (d) => (output += d));
const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, at: Date.now() })));

const started = () => output.includes('setup() 完成') || (existsSync(bootstrapLog) && readFileSync(bootstrapLog, 'utf8').includes('setup() 完成'));
for (let i = 0; i < 300 && !started(); i++) await sleep(100);
try {
  assert.ok(started(), 'the start-up hook finished');
  await sleep(1000); // let the console window load its page
  const sent = Date.now();
  child.kill('SIGTERM');
  const end = await Promise.race([exited, sleep(10000).then(() => null)]);
  assert.ok(end, 'the program ended');
  console.log(`ended ${end.at - sent} ms after the request, status ${end.code}`);
  assert.equal(end.code, 0);
  const steps = ['[退出] 收到退出信号', '[退出] 开始退出处理', 'session_bucket=<1min', '[退出] 退出处理完成'];
  let from = 0;
  for (const s of steps) {
    const at = output.indexOf(s, from);
    assert.ok(at >= 0, `"${s}" logged after the previous step`);
    from = at;
  }
  assert.doesNotMatch(output, /AddressSanitizer|runtime error:/);
  console.log('all checks passed');
} catch (e) {
  child.kill('SIGKILL');
  console.log(output);
  throw e;
} finally {
  writeFileSync(join(outDir, 'output.log'), output);
}
