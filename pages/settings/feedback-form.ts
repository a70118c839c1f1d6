// The about pane's feedback form apart from drawing: its fields, the checks the page makes
// before it sends (a score, an e-mail address of the accepted form), the command's arguments,
// and the outcome the form shows (the day's remaining count, or the native error text).
import { reactive } from 'vue';

import { errorText, type CommandCall } from '../shared/command';

// The accepted answers to "how did you get to know Vantrix", in the order the form lists
// them, with the message key of each.
export const FEEDBACK_SOURCES = [
  ['official_site', 'settings.about.fbSourceOfficial'],
  ['search', 'settings.about.fbSourceSearch'],
  ['video_platform', 'settings.about.fbSourceVideo'],
  ['social_media', 'settings.about.fbSourceSocial'],
  ['tech_community', 'settings.about.fbSourceTech'],
  ['friend', 'settings.about.fbSourceFriend'],
  ['ai_recommend', 'settings.about.fbSourceAi'],
  ['ms_store', 'settings.about.fbSourceMsStore'],
  ['other', 'settings.about.fbSourceOther'],
] as const;

// The longest text the native side takes, in characters (code points).
export const FEEDBACK_MAX_CHARS = 2000;

// The form's own text sizes, stepped by its two buttons.
export const FORM_FONT_MIN = 12;
export const FORM_FONT_MAX = 20;
export const FORM_FONT_DEFAULT = 14;

export type FeedbackOutcome = { kind: 'sent'; remaining: number } | { kind: 'failed'; msg: string } | null;

export function createFeedbackForm() {
  return reactive({
    open: false,
    score: 0,
    text: '',
    email: '',
    sources: [] as string[],
    sourceDetail: '',
    fontSize: FORM_FONT_DEFAULT,
    sending: false,
    scoreMissing: false,
    emailInvalid: false,
    outcome: null as FeedbackOutcome,
  });
}

export type FeedbackForm = ReturnType<typeof createFeedbackForm>;

// Characters as the native side counts them: code points, not UTF-16 units.
export function charCount(s: string): number {
  return Array.from(s).length;
}

// The native side's form rule for a trimmed, non-empty address: an "@" that does not start
// it, a "." between the first "@" and the next one (or the end), and no "." at its end.
export function emailFormOk(email: string): boolean {
  const e = email.trim();
  if (e === '') return true;
  const at = e.indexOf('@');
  if (at <= 0 || e.endsWith('.')) return false;
  const next = e.indexOf('@', at + 1);
  return e.slice(at + 1, next < 0 ? undefined : next).includes('.');
}

// The word under the stars: the score rounded up to a whole star (a half star counts up).
export function scoreWordKey(score: number): string | null {
  if (!(score > 0)) return null;
  return `settings.about.fbScore${Math.min(5, Math.ceil(score))}`;
}

export const SCORE_MIN = 0.5;
export const SCORE_MAX = 5;

// The stars from the keyboard, in half stars as the pointer gives them: the arrows step, Home and
// End go to the ends. The stars stay left to right in every language, so Right is always more.
// Undefined for a key the stars leave alone.
export function scoreAfterKey(score: number, key: string): number | undefined {
  const step = (d: number) => Math.min(SCORE_MAX, Math.max(SCORE_MIN, (score > 0 ? score : 0) + d));
  switch (key) {
    case 'ArrowRight':
    case 'ArrowUp':
      return step(0.5);
    case 'ArrowLeft':
    case 'ArrowDown':
      return step(-0.5);
    case 'Home':
      return SCORE_MIN;
    case 'End':
      return SCORE_MAX;
    default:
      return undefined;
  }
}

export function stepFormFont(size: number, dir: -1 | 1): number {
  return Math.min(FORM_FONT_MAX, Math.max(FORM_FONT_MIN, size + dir));
}

// Submit stays off until there is something to send.
export function canSubmit(form: FeedbackForm): boolean {
  return !form.sending && form.text.trim() !== '';
}

export interface SubmitArgs {
  score: number;
  text: string;
  email: string;
  source: string[] | null;
  sourceDetail: string | null;
}

export function submitArgs(form: FeedbackForm): SubmitArgs {
  const source = FEEDBACK_SOURCES.map(([v]) => v).filter((v) => form.sources.includes(v));
  const detail = form.sourceDetail.trim();
  return {
    score: form.score,
    text: form.text,
    email: form.email.trim(),
    source: source.length ? source : null,
    sourceDetail: detail ? detail : null,
  };
}

// Checks the fields the page can judge and marks what is wrong; answers whether to send.
export function checkFields(form: FeedbackForm): boolean {
  form.scoreMissing = !(form.score >= 0.5 && form.score <= 5);
  form.emailInvalid = !emailFormOk(form.email);
  return !form.scoreMissing && !form.emailInvalid;
}

// Sends the form when its fields pass. An accepted submission clears what was written (the
// address stays for the next one) and shows the day's remaining count; a refused one keeps
// everything and shows the native error text.
export async function submitForm(form: FeedbackForm, call: CommandCall): Promise<void> {
  if (!canSubmit(form) || !checkFields(form)) return;
  form.sending = true;
  form.outcome = null;
  try {
    const remaining = await call<number>('submit_feedback', { ...submitArgs(form) });
    form.outcome = { kind: 'sent', remaining: typeof remaining === 'number' ? remaining : 0 };
    form.score = 0;
    form.text = '';
    form.sources = [];
    form.sourceDetail = '';
  } catch (err) {
    form.outcome = { kind: 'failed', msg: errorText(err) };
  } finally {
    form.sending = false;
  }
}

// Opening shows a clean state of the checks and the last outcome goes.
export function openForm(form: FeedbackForm): void {
  form.open = true;
  form.scoreMissing = false;
  form.emailInvalid = false;
  form.outcome = null;
}
