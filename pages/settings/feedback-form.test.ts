import { describe, expect, it } from 'vitest';

import { fakeNative } from '../shared/testing/fake-native';
import {
  canSubmit,
  charCount,
  createFeedbackForm,
  emailFormOk,
  openForm,
  scoreAfterKey,
  scoreWordKey,
  stepFormFont,
  submitArgs,
  submitForm,
} from './feedback-form';

function filled(over: Partial<ReturnType<typeof createFeedbackForm>> = {}) {
  return Object.assign(createFeedbackForm(), { score: 4.5, text: '  It crops well  ', email: '', ...over });
}

describe('feedback form rules', () => {
  it.each([
    ['', true],
    ['   ', true],
    [' ann@example.org ', true],
    ['a@b.c@d', true],
    ['ann.example.org', false],
    ['ann.x@example', false],
    ['@example.org', false],
    ['ann@example.org.', false],
    ['ann@@example.org', false],
  ])('address %j passes the form check: %s', (email, ok) => expect(emailFormOk(email)).toBe(ok));

  it.each([
    [0, null],
    [0.5, 'settings.about.fbScore1'],
    [1, 'settings.about.fbScore1'],
    [3.5, 'settings.about.fbScore4'],
    [5, 'settings.about.fbScore5'],
  ])('score %s is named by %s', (score, key) => expect(scoreWordKey(score)).toBe(key));

  it.each([
    [0, 'ArrowRight', 0.5],
    [0, 'ArrowLeft', 0.5],
    [0, 'End', 5],
    [3, 'ArrowRight', 3.5],
    [3, 'ArrowUp', 3.5],
    [3, 'ArrowLeft', 2.5],
    [3, 'ArrowDown', 2.5],
    [5, 'ArrowRight', 5],
    [0.5, 'ArrowLeft', 0.5],
    [4, 'Home', 0.5],
    [4, 'Tab', undefined],
    [4, 'Enter', undefined],
  ])('from %s, key %s sets the score to %s', (score, key, next) => expect(scoreAfterKey(score, key)).toBe(next));

  it('counts characters as code points, as the native side does', () => {
    expect(charCount('建议😀')).toBe(3);
  });

  it('steps its own text size within its bounds', () => {
    expect(stepFormFont(14, 1)).toBe(15);
    expect(stepFormFont(20, 1)).toBe(20);
    expect(stepFormFont(12, -1)).toBe(12);
  });

  it('submit stays off without text and while sending', () => {
    expect(canSubmit(filled({ text: '   ' }))).toBe(false);
    expect(canSubmit(filled({ sending: true }))).toBe(false);
    expect(canSubmit(filled())).toBe(true);
  });

  it('sends the chosen sources in list order, null for none, and a blank detail as null', () => {
    expect(submitArgs(filled({ sources: ['friend', 'official_site'], sourceDetail: '  a blog  ', email: ' a@b.cd ' }))).toEqual({
      score: 4.5,
      text: '  It crops well  ',
      email: 'a@b.cd',
      source: ['official_site', 'friend'],
      sourceDetail: 'a blog',
    });
    expect(submitArgs(filled({ sources: [], sourceDetail: '   ' }))).toMatchObject({ source: null, sourceDetail: null });
  });
});

describe('feedback form submission', () => {
  it.each([
    ['no score', { score: 0 }, { scoreMissing: true, emailInvalid: false }],
    ['a bad address', { email: 'ann@example' }, { scoreMissing: false, emailInvalid: true }],
    ['both', { score: 0, email: 'nobody' }, { scoreMissing: true, emailInvalid: true }],
  ])('%s: marks the field and sends nothing', async (_, over, marks) => {
    const native = fakeNative({ submit_feedback: () => 9 });
    const form = filled(over);
    await submitForm(form, native.call);
    expect(native.commands('submit_feedback')).toEqual([]);
    expect({ scoreMissing: form.scoreMissing, emailInvalid: form.emailInvalid }).toEqual(marks);
  });

  it('an accepted submission shows the remaining count and clears what was written but the address', async () => {
    const native = fakeNative({ submit_feedback: () => 7 });
    const form = filled({ email: 'ann@example.org', sources: ['search'], sourceDetail: 'words' });
    await submitForm(form, native.call);
    expect(native.commands('submit_feedback')).toEqual([
      { score: 4.5, text: '  It crops well  ', email: 'ann@example.org', source: ['search'], sourceDetail: 'words' },
    ]);
    expect(form.outcome).toEqual({ kind: 'sent', remaining: 7 });
    expect([form.score, form.text, form.sources, form.sourceDetail, form.email, form.sending]).toEqual([
      0, '', [], '', 'ann@example.org', false,
    ]);
  });

  it('a refusal keeps everything and shows the native text', async () => {
    const limit = '已超过今日提交上限（10 条），感谢你的参与，明天再见！';
    const native = fakeNative({
      submit_feedback: () => {
        throw new Error(limit);
      },
    });
    const form = filled();
    await submitForm(form, native.call);
    expect(form.outcome).toEqual({ kind: 'failed', msg: limit });
    expect([form.score, form.text, form.sending]).toEqual([4.5, '  It crops well  ', false]);
  });

  it('opening clears the marks and the last outcome, keeping the fields', () => {
    const form = filled({ scoreMissing: true, emailInvalid: true, outcome: { kind: 'sent', remaining: 3 } });
    openForm(form);
    expect([form.open, form.scoreMissing, form.emailInvalid, form.outcome, form.text]).toEqual([
      true, false, false, null, '  It crops well  ',
    ]);
  });
});
