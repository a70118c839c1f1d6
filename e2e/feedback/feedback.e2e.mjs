// The feedback form in the real program, against a local HTTPS stand-in for the ingest
// endpoint. The invitation's event opens the form on the about pane; without a score and with
// a bad address the form says so and sends nothing, and the command answers its own texts for
// both without using the day's quota. A submission made while the endpoint is down waits on
// disk and goes out after a restart, even when the runtime folder was emptied in between. Ten accepted submissions count the day down to zero (a
// refused one in between does not count); the eleventh answers the quota text. The form is
// looked at in English, Chinese and Arabic (right to left). Screenshots go to the output folder.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkList, closeConsole, openConsole, PAGE_CALL, PAGE_OP } from '../bridge/webdriver.mjs';
import { sleep, waitUntil } from '../lib/waits.mjs';

const [binary, outDir] = process.argv.slice(2);
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const { check, report } = checkList();
const configDir = join(process.env.XDG_CONFIG_HOME, 'com.vantrix.app');
const rateFile = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'feedback-rate.json');
const pendingDir = join(process.env.XDG_DATA_HOME, 'com.vantrix.app', 'feedback-pending');
const shot = async (p, name) => writeFileSync(join(outDir, name), await p.session.screenshot());

const SCORE_REQUIRED = 'Please rate your experience first';
const EMAIL_INVALID = 'Email address is invalid';
const QUOTA = '已超过今日提交上限（10 条），感谢你的参与，明天再见！';

// ---- the ingest stand-in -------------------------------------------------------------

const srv = mkdtempSync(join(tmpdir(), 'vantrix-feedback-srv-'));
execFileSync('sh', ['-c', [
  'openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=test-ca -keyout ca.key -out ca.pem',
  'openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout srv.key -out srv.csr',
  "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > ext.cnf",
  'openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out srv.pem',
].join(' && ')], { cwd: srv, stdio: 'ignore' });
const journal = join(srv, 'journal');
let server = null;

async function startServer() {
  const portFile = join(srv, 'port');
  rmSync(portFile, { force: true });
  const proc = spawn('python3', [join(root, 'tests/telemetry/ingest_server.py'), join(srv, 'srv.pem'), join(srv, 'srv.key'),
    portFile, journal, join(srv, 'plan')], { stdio: 'inherit' });
  const port = await waitUntil(() => existsSync(portFile) && readFileSync(portFile, 'utf8'), 'the ingest stand-in');
  server = { proc, base: `https://127.0.0.1:${port}` };
  // The program reads its channel's settings once it starts.
  Object.assign(process.env, {
    VANTRIX_TEST_INGEST_URL: server.base,
    VANTRIX_TEST_INGEST_TOKEN: 'tok_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno',
    VANTRIX_TEST_INGEST_SIGNING_KEY: 'key_0123456789abcdefghijklmnopqrstuvwxyzABC',
    VANTRIX_TEST_TELEMETRY_CA: join(srv, 'ca.pem'),
  });
}

async function stopServer() {
  const { proc } = server;
  const ended = new Promise((r) => proc.once('exit', r));
  proc.kill();
  await ended;
}

// The texts of every feedback the endpoint took, in order.
function delivered() {
  if (!existsSync(journal)) return [];
  return readFileSync(journal, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
    .filter((r) => r.path === '/v1/ingest' && r.status === 200)
    .flatMap((r) => JSON.parse(r.body).events ?? [])
    .filter((e) => e.name === 'feedback_submit')
    .map((e) => e.props);
}

// ---- the program and its settings window ---------------------------------------------

async function startProgram() {
  const { driver, session } = await openConsole(binary);
  const p = { driver, session, main: await session.current(), settings: null };
  assert.deepEqual(await session.run(PAGE_CALL, 'open_settings_window'), { ok: null });
  p.settings = await waitUntil(async () => {
    for (const h of await session.handles()) {
      if (h === p.main) continue;
      await session.switchTo(h);
      if ((await session.run(PAGE_OP, 'window.label')) === 'settings') return h;
    }
    return null;
  }, 'the settings window');
  await session.waitFor(`() => !!document.querySelector('[data-pane]') && !document.querySelector('.n-spin-container .n-spin')`, 'the settings page loaded');
  return p;
}

// In the settings page.
const inForm = async (p, fn, ...args) => {
  await p.session.switchTo(p.settings);
  return p.session.run(fn, ...args);
};
const formText = (p, id) => inForm(p, `(id) => document.querySelector('[data-testid="' + id + '"]')?.innerText.trim() ?? ''`, id);

// The invitation's "give feedback" event, as the native side sends it to every page.
async function openByEvent(p) {
  await p.session.switchTo(p.main);
  await p.session.run(PAGE_OP, 'event.emit', { event: 'settings-open-feedback', payload: null });
  await p.session.switchTo(p.settings);
  await p.session.waitFor(`() => !!document.querySelector('[data-pane="about"].active') && !!document.querySelector('[data-testid="feedback-form"]')`, 'the form over the about pane');
}

// Fills the form as a user would: stars (a click at the right half of a star is a whole
// star, the left half a half), the text, the address.
async function fill(p, { stars = 0, half = false, text = '', email = '' }) {
  await inForm(p, `(stars, half, text, email) => {
    const set = (sel, v) => {
      const el = document.querySelector(sel);
      el.value = v;
      el.dispatchEvent(new Event('input', { bubbles: true }));
    };
    if (stars > 0) {
      const star = document.querySelectorAll('[data-testid="feedback-score"] .n-rate__item')[stars - 1];
      const r = star.getBoundingClientRect();
      star.dispatchEvent(new MouseEvent('click', { bubbles: true, clientX: half ? r.left + 1 : r.right - 1, clientY: r.top + r.height / 2 }));
    }
    set('[data-testid="feedback-text"] textarea', text);
    set('[data-testid="feedback-email"] input', email);
    return true;
  }`, stars, half, text, email);
}

// Scrolls the form to a note and lets the scroll settle before a screenshot.
async function showNote(p, id) {
  await inForm(p, `(id) => { document.querySelector('[data-testid="' + id + '"]').scrollIntoView({ block: 'center' }); return true; }`, id);
  await sleep(300);
}

const submit = (p) => inForm(p, `() => { document.querySelector('[data-testid="feedback-submit"]').click(); return true; }`);

// Submits and waits until the form is done sending; answers the outcome's text.
async function submitAndWait(p) {
  await submit(p);
  return waitUntil(async () => {
    const t = await formText(p, 'feedback-outcome');
    const busy = await inForm(p, `() => !!document.querySelector('[data-testid="feedback-submit"].n-button--loading')`);
    return !busy && t ? t : '';
  }, 'the outcome of the submission');
}

const command = (p, args) => p.session.switchTo(p.main).then(() => p.session.run(PAGE_CALL, 'submit_feedback', args));
const rateCount = () => (existsSync(rateFile) ? JSON.parse(readFileSync(rateFile, 'utf8')).count : 0);

// One text of a language's message table.
function message(lang, key) {
  const line = readFileSync(join(root, 'pages/shared/i18n/source', `${lang}.tsv`), 'utf8').split('\n').find((l) => l.startsWith(`${key}\t`));
  return line.slice(key.length + 1);
}

// The stored language; the settings page takes it when it loads again (it changes its own
// language only from its language control).
async function setLanguage(p, lang) {
  await p.session.switchTo(p.main);
  assert.deepEqual(await p.session.run(PAGE_CALL, 'set_language', { lang }), { ok: null });
  await p.session.switchTo(p.settings);
  await p.session.run(`() => { setTimeout(() => location.reload(), 0); return true; }`);
  await p.session.waitFor(`() => document.documentElement.lang === ${JSON.stringify(lang)} && !!document.querySelector('[data-pane]') && !document.querySelector('.n-spin-container .n-spin')`, `the settings page in ${lang}`);
}

// ---- the run -------------------------------------------------------------------------

mkdirSync(configDir, { recursive: true });
writeFileSync(join(configDir, 'settings.json'), JSON.stringify({ language: 'en', telemetry_enabled: true, log_level: 'verbose' }), { mode: 0o600 });
await startServer();
let p = await startProgram();
try {
  await check('the invitation event opens the form on the about pane', async () => {
    await openByEvent(p);
    await sleep(300);  // the dialog's entrance has ended
    await shot(p, 'form-en.png');
  });

  await check('without a score the form says so and sends nothing', async () => {
    await fill(p, { text: 'The pen could be thinner', email: '' });
    await submit(p);
    await p.session.waitFor(`() => !!document.querySelector('[data-testid="feedback-score-required"]')`, 'the score note');
    assert.equal(await formText(p, 'feedback-score-required'), SCORE_REQUIRED);
    assert.equal(await formText(p, 'feedback-outcome'), '');
    await shot(p, 'form-en-no-score.png');
  });

  await check('the stars are set from the keyboard in half stars', async () => {
    const keys = (names) => inForm(p, `(names) => {
      const slider = document.querySelector('[data-testid="feedback-score-slider"]');
      slider.focus();
      for (const key of names) slider.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      return document.activeElement === slider && slider.getAttribute('aria-valuenow');
    }`, names);
    assert.equal(await keys(['End', 'ArrowLeft', 'ArrowLeft', 'ArrowLeft']), '3.5');
    assert.equal(await formText(p, 'feedback-score-word'), 'Great');
    assert.equal(await keys(['Home']), '0.5');
    assert.equal(await formText(p, 'feedback-score-required'), '');
  });

  await check('a bad address: the form says so and sends nothing', async () => {
    await fill(p, { stars: 4, half: true, text: 'The pen could be thinner', email: 'ann@example' });
    assert.equal(await formText(p, 'feedback-score-word'), 'Great');
    await submit(p);
    await p.session.waitFor(`() => !!document.querySelector('[data-testid="feedback-email-invalid"]')`, 'the address note');
    assert.equal(await formText(p, 'feedback-email-invalid'), EMAIL_INVALID);
    assert.equal(await formText(p, 'feedback-score-required'), '');
    await showNote(p, 'feedback-email-invalid');
    await shot(p, 'form-en-bad-email.png');
  });

  await check('the command refuses both with its own texts and does not use the quota', async () => {
    assert.deepEqual(await command(p, { score: 0, text: 'x', email: '', source: null, sourceDetail: null }), { err: '请先评分' });
    assert.deepEqual(await command(p, { score: 3, text: 'x', email: 'ann@example', source: null, sourceDetail: null }), { err: '邮箱格式不正确' });
    assert.equal(rateCount(), 0);
    assert.deepEqual(delivered(), []);
  });

  await check('a submission while the endpoint is down waits on disk', async () => {
    await stopServer();
    await fill(p, { stars: 4, half: true, text: 'Sent while the server was down', email: ' ann@example.org ' });
    await inForm(p, `() => { document.querySelector('[data-source="friend"]').click(); return true; }`);
    const outcome = await submitAndWait(p);
    assert.equal(outcome, 'Feedback received. Thank you!\nYou can submit 9 more today');
    assert.equal(rateCount(), 1);
    const files = await waitUntil(() => existsSync(pendingDir) && readdirSync(pendingDir).length === 1 && readdirSync(pendingDir), 'the waiting file');
    assert.equal(statSync(join(pendingDir, files[0])).mode & 0o777, 0o600);
    const props = JSON.parse(readFileSync(join(pendingDir, files[0]), 'utf8'));
    assert.deepEqual([props.score, props.text, props.email, props.source, props.ui_lang], [3.5, 'Sent while the server was down', 'ann@example.org', ['friend'], 'en']);
  });
} finally {
  await closeConsole(p);
}
// A log-out empties the runtime folder; the waiting submission does not live there.
rmSync(join(process.env.XDG_RUNTIME_DIR, 'vantrix'), { recursive: true, force: true });

await startServer();
p = await startProgram();
try {
  await check('after a restart the waiting submission is delivered and leaves the disk', async () => {
    const got = await waitUntil(() => delivered().length === 1 && delivered(), 'the delivery after the restart', 60000);
    assert.equal(got[0].text, 'Sent while the server was down');
    await waitUntil(() => readdirSync(pendingDir).length === 0, 'the waiting folder to empty');
  });

  await check('nine more accepted submissions count the day down; a refused one between them does not count', async () => {
    await openByEvent(p);
    for (let i = 2; i <= 10; i++) {
      if (i === 5) {
        assert.deepEqual(await command(p, { score: 4, text: 'refused', email: '@example.org', source: null, sourceDetail: null }), { err: '邮箱格式不正确' });
        assert.equal(rateCount(), 4);
      }
      await fill(p, { stars: 5, text: `Submission ${i}`, email: '' });
      const outcome = await submitAndWait(p);
      assert.equal(outcome, `Feedback received. Thank you!\nYou can submit ${10 - i} more today`, `submission ${i}`);
      assert.equal(rateCount(), i);
    }
    await shot(p, 'form-en-sent.png');
    const texts = await waitUntil(() => delivered().length === 10 && delivered().map((d) => d.text), 'all ten delivered', 60000);
    assert.deepEqual(texts.slice(1).sort(), Array.from({ length: 9 }, (_, k) => `Submission ${k + 2}`).sort());
  });

  await check('the eleventh answers the quota text', async () => {
    await fill(p, { stars: 2, text: 'One too many', email: '' });
    const outcome = await submitAndWait(p);
    assert.equal(outcome, `Submission failed: ${QUOTA}`);
    assert.equal(rateCount(), 10);
    assert.equal(await inForm(p, `() => document.querySelector('[data-testid="feedback-text"] textarea').value`), 'One too many');
    await shot(p, 'form-en-quota.png');
  });

  await check('its own text size steps within bounds, and Close closes it', async () => {
    const size = () => inForm(p, `() => getComputedStyle(document.querySelector('[data-testid="feedback-form"]')).fontSize`);
    const press = (id) => inForm(p, `(id) => { document.querySelector('[data-testid="' + id + '"]').click(); return true; }`, id);
    assert.equal(await size(), '14px');
    await press('feedback-font-larger');
    await press('feedback-font-larger');
    assert.equal(await size(), '16px');
    assert.equal(await inForm(p, `() => getComputedStyle(document.querySelector('[data-testid="feedback-text"] textarea')).fontSize`), '16px');
    await shot(p, 'form-en-larger.png');
    for (let i = 0; i < 10; i++) await press('feedback-font-smaller');
    assert.equal(await size(), '12px');
    assert.equal(await inForm(p, `() => document.querySelector('[data-testid="feedback-font-smaller"]').disabled`), true);
    await press('feedback-font-larger');
    await press('feedback-font-larger');
    await press('feedback-close');
    await p.session.waitFor(`() => !document.querySelector('[data-testid="feedback-form"]')`, 'the form to close');
    await inForm(p, `() => { document.querySelector('[data-testid="feedback-open"]').click(); return true; }`);
    await p.session.waitFor(`() => !!document.querySelector('[data-testid="feedback-form"]')`, 'the form from its button');
    assert.equal(await formText(p, 'feedback-outcome'), '', 'a new opening shows no old outcome');
    assert.equal(await inForm(p, `() => document.querySelector('[data-testid="feedback-text"] textarea').value`), 'One too many');
  });

  await check('the form in Chinese and in Arabic (right to left)', async () => {
    for (const [lang, dir] of [['zh-CN', 'ltr'], ['ar', 'rtl']]) {
      await setLanguage(p, lang);
      await openByEvent(p);
      const title = message(lang, 'settings.about.fbModalTitle');
      let seen = '';
      await waitUntil(async () => {
        seen = await inForm(p, `() => document.documentElement.lang + ' ' + document.documentElement.dir + ' ' + (document.querySelector('[data-testid="feedback-form"]')?.innerText.trim().split('\\n')[0] ?? '')`);
        return seen === `${lang} ${dir} ${title}`;
      }, `the ${lang} form`).catch((e) => {
        throw new Error(`${e.message}: ${seen}`);
      });
      await fill(p, { text: 'x', email: 'x' });
      await submit(p);
      await p.session.waitFor(`() => !!document.querySelector('[data-testid="feedback-email-invalid"]')`, 'the address note');
      assert.equal(await formText(p, 'feedback-email-invalid'), message(lang, 'settings.about.fbEmailInvalid'));
      assert.doesNotMatch(await formText(p, 'feedback-form'), /settings\.about\./, 'no raw keys');
      await showNote(p, 'feedback-score-required');
      await shot(p, `form-${lang}-top.png`);
      await showNote(p, 'feedback-email-invalid');
      await shot(p, `form-${lang}-email.png`);
    }
  });
} finally {
  await closeConsole(p);
  await stopServer();
  rmSync(srv, { recursive: true, force: true });
}
report();
