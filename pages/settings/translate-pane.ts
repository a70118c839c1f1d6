// The translation section of the AI pane: which service, its language pair, its keys (as
// the native side shows them: a stored credential arrives masked, and the mask sent back
// keeps it), the key test and the usage count.
import type { ProviderId } from '../shared/store/annotator-tables';

export type Family = 'youdao' | 'baidu';

export interface FamilyFields {
  source: string;
  target: string;
  key: string;
  secret: string;
}

export interface TranslationState {
  provider: ProviderId;
  youdao: FamilyFields;
  baidu: FamilyFields;
  total: number | null; // null: no statistics
  testing: boolean;
}

export function initialTranslation(): TranslationState {
  const fields = (): FamilyFields => ({ source: '', target: '', key: '', secret: '' });
  return { provider: 'baidu_v2', youdao: fields(), baidu: fields(), total: null, testing: false };
}

export const familyOf = (p: ProviderId): Family => (p === 'youdao' ? 'youdao' : 'baidu');

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

// The pair shown is the one a translation would use: the service's own, else the generic.
export function fillTranslation(t: TranslationState, s: Record<string, unknown>): void {
  const p = s.translate_provider;
  t.provider = p === 'youdao' || p === 'baidu_v1' ? p : 'baidu_v2';
  const genericSource = text(s.translate_source_lang) || 'auto';
  const genericTarget = text(s.translate_target_lang) || 'en';
  for (const f of ['youdao', 'baidu'] as const) {
    t[f].source = text(s[`${f}_source_lang`]) || genericSource;
    t[f].target = text(s[`${f}_target_lang`]) || genericTarget;
  }
  t.youdao.key = text(s.youdao_app_key);
  t.youdao.secret = text(s.youdao_app_secret);
  t.baidu.key = text(s.baidu_app_id);
  t.baidu.secret = text(s.baidu_app_secret);
}

export function statsTotal(v: unknown): number | null {
  const total = (v as { total?: unknown } | null)?.total;
  return typeof total === 'number' && Number.isFinite(total) ? total : null;
}

// A failed test is shown without its leading code ("TRANSLATE_…:").
export function testFailureText(err: string): string {
  return err.replace(/^TRANSLATE_[A-Z_]*:/, '');
}
