// The AI pane's cut-out model chooser, apart from drawing: the catalogue as the native side
// lists it, switching to a present model, downloading one that is not (one download at a
// time from this page), and the progress of that download.
import { errorText, type CommandCall } from '../shared/command';
import type { Translate } from '../shared/i18n/catalog';
import type { Toasts } from './settings-context';

export interface CutoutModelInfo {
  id: string;
  label: string;
  size_text: string;
  bundled: boolean;
  downloaded: boolean;
}

export interface CutoutProgress {
  model: string;
  received: number;
  total: number;
}

export interface CutoutChooser {
  models: CutoutModelInfo[];
  current: string;
  // The model this page is downloading, with the bytes received so far.
  download: CutoutProgress | null;
}

// The first load's choice when the native side cannot say.
export const FALLBACK_CUTOUT_MODEL = 'u2netp';

export const newCutoutChooser = (): CutoutChooser => ({ models: [], current: FALLBACK_CUTOUT_MODEL, download: null });

export function modelsFrom(v: unknown): CutoutModelInfo[] {
  if (!Array.isArray(v)) return [];
  return v.filter((m): m is CutoutModelInfo => !!m && typeof m === 'object' && typeof (m as CutoutModelInfo).id === 'string')
    .map((m) => ({
      id: m.id,
      label: typeof m.label === 'string' ? m.label : m.id,
      size_text: typeof m.size_text === 'string' ? m.size_text : '',
      bundled: m.bundled === true,
      downloaded: m.downloaded === true,
    }));
}

// The model's name in the page's language, else the native label.
export function modelLabel(t: Translate, m: Pick<CutoutModelInfo, 'id' | 'label'>): string {
  const key = `settings.ai.models.${m.id}`;
  const text = t(key);
  return text === key ? m.label : text;
}

export function modelSize(t: Translate, m: Pick<CutoutModelInfo, 'id' | 'size_text'>): string {
  const key = `settings.ai.modelSize.${m.id}`;
  const text = t(key);
  return text === key ? m.size_text : text;
}

const mb = (bytes: number) => (bytes / 1_048_576).toFixed(1);

export function progressText(t: Translate, p: Pick<CutoutProgress, 'received' | 'total'>): string {
  return p.total > 0
    ? t('settings.ai.downloadingOf', { received: mb(p.received), total: mb(p.total) })
    : t('settings.ai.downloading', { received: mb(p.received) });
}

// A progress event counts only for the model this page is downloading.
export function applyProgress(c: CutoutChooser, payload: unknown): void {
  const p = payload as Partial<CutoutProgress> | null;
  if (!c.download || !p || p.model !== c.download.model) return;
  const n = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : 0);
  c.download = { model: c.download.model, received: n(p.received), total: n(p.total) };
}

export interface ChooserDeps {
  call: CommandCall;
  t: Translate;
  toast: Toasts;
}

// Picking a model: a present one becomes current at once; one that is not answers
// 'needDownload' and the pane asks before downloading it.
export async function chooseModel(c: CutoutChooser, d: ChooserDeps, id: string): Promise<'switched' | 'failed' | 'needDownload'> {
  const m = c.models.find((x) => x.id === id);
  if (!m) return 'failed';
  if (!m.downloaded) return 'needDownload';
  const before = c.current;
  c.current = id;
  try {
    await d.call('set_cutout_model', { model: id });
    d.toast.success(d.t('settings.ai.switched', { label: modelLabel(d.t, m) }));
    return 'switched';
  } catch (err) {
    c.current = before;
    d.toast.error(d.t('settings.ai.switchFail', { msg: errorText(err) }));
    return 'failed';
  }
}

// Downloads the model; the native side selects it once it is in place.
export async function downloadModel(c: CutoutChooser, d: ChooserDeps, id: string): Promise<boolean> {
  const m = c.models.find((x) => x.id === id);
  if (!m || c.download) return false;
  c.download = { model: id, received: 0, total: 0 };
  try {
    await d.call('download_cutout_model', { model: id });
    for (const x of c.models) if (x.id === id) x.downloaded = true;
    c.current = id;
    d.toast.success(d.t('settings.ai.downloadedSwitched', { label: modelLabel(d.t, m) }));
    return true;
  } catch (err) {
    d.toast.error(d.t('settings.ai.downloadFail', { msg: errorText(err) }));
    return false;
  } finally {
    c.download = null;
  }
}

// The list again (on entering the pane); a failure keeps the shown list.
export async function reloadModels(c: CutoutChooser, call: CommandCall): Promise<void> {
  try {
    c.models = modelsFrom(await call('list_cutout_models'));
  } catch (err) {
    console.warn('[AI] list_cutout_models 失败', err);
  }
}
