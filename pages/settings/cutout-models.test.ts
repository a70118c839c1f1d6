import { describe, expect, it } from 'vitest';

import { fakeNative } from '../shared/testing/fake-native';
import {
  applyProgress, chooseModel, downloadModel, modelLabel, modelsFrom, newCutoutChooser, progressText, reloadModels,
} from './cutout-models';

// Texts as "key{args}" so that a test sees which message and values were used.
const t = (key: string, args?: Record<string, unknown>) =>
  (key === 'settings.ai.models.rmbg-14' ? 'RMBG-1.4 · Recommended' : key.startsWith('settings.ai.models.') ? key : `${key}${args ? JSON.stringify(args) : ''}`);

const LIST = [
  { id: 'u2netp', label: 'U2Net · 极速', size_text: '内置 · 4.6MB', bundled: true, downloaded: true },
  { id: 'isnet-general-use', label: 'ISNet · 高质量', size_text: '需下载 · 约 179MB', bundled: false, downloaded: false },
  { id: 'rmbg-14', label: 'RMBG-1.4 · 推荐', size_text: '内置 · 44MB', bundled: true, downloaded: true },
];

function setup(answers: Parameters<typeof fakeNative>[0] = {}) {
  const native = fakeNative(answers);
  const shown: string[] = [];
  const toast = {
    success: (s: string) => void shown.push(`ok:${s}`), info: (s: string) => void shown.push(`info:${s}`),
    warning: (s: string) => void shown.push(`warn:${s}`), error: (s: string) => void shown.push(`err:${s}`),
  };
  const c = newCutoutChooser();
  c.models = modelsFrom(LIST);
  c.current = 'rmbg-14';
  return { c, native, shown, deps: { call: native.call, t, toast } };
}

describe('catalogue', () => {
  it('keeps well-formed records in order and drops the rest', () => {
    expect(modelsFrom([LIST[0], null, { label: 'no id' }, { id: 'x' }]).map((m) => [m.id, m.bundled, m.downloaded]))
      .toEqual([['u2netp', true, true], ['x', false, false]]);
    expect(modelsFrom('NOT A LIST')).toEqual([]);
  });

  it('names a model in the page language, else by its native label', () => {
    expect(modelLabel(t, LIST[2])).toBe('RMBG-1.4 · Recommended');
    expect(modelLabel(t, { id: 'new-model', label: 'New · 新' })).toBe('New · 新');
  });

  it('keeps the shown list when the reload fails', async () => {
    const { c, native } = setup({ list_cutout_models: () => { throw new Error('boom'); } });
    await reloadModels(c, native.call);
    expect(c.models).toHaveLength(3);
  });
});

describe('switching', () => {
  it('switches to a present model and says so', async () => {
    const { c, native, shown, deps } = setup({ set_cutout_model: () => null });
    expect(await chooseModel(c, deps, 'u2netp')).toBe('switched');
    expect([c.current, native.commands('set_cutout_model'), shown])
      .toEqual(['u2netp', [{ model: 'u2netp' }], ['ok:settings.ai.switched{"label":"U2Net · 极速"}']]);
  });

  it('goes back to the former model when the switch fails', async () => {
    const { c, shown, deps } = setup({ set_cutout_model: () => { throw new Error('写入 settings.json 失败: x'); } });
    expect(await chooseModel(c, deps, 'u2netp')).toBe('failed');
    expect([c.current, shown]).toEqual(['rmbg-14', ['err:settings.ai.switchFail{"msg":"写入 settings.json 失败: x"}']]);
  });

  it('asks for a download instead of switching to a missing model', async () => {
    const { c, native, deps } = setup();
    expect(await chooseModel(c, deps, 'isnet-general-use')).toBe('needDownload');
    expect([c.current, native.calls]).toEqual(['rmbg-14', []]);
  });
});

describe('download', () => {
  it('shows progress for its own model only, then selects the downloaded model', async () => {
    let finish!: () => void;
    const { c, shown, deps } = setup({ download_cutout_model: () => new Promise<null>((r) => { finish = () => r(null); }) });
    const running = downloadModel(c, deps, 'isnet-general-use');
    expect(c.download).toEqual({ model: 'isnet-general-use', received: 0, total: 0 });
    applyProgress(c, { model: 'rmbg-20', received: 5, total: 9 });
    applyProgress(c, { model: 'isnet-general-use', received: 3_145_728, total: 187_695_104 });
    expect(progressText(t, c.download!)).toBe('settings.ai.downloadingOf{"received":"3.0","total":"179.0"}');
    // A second download from this page waits for the first.
    expect(await downloadModel(c, deps, 'rmbg-14')).toBe(false);
    finish();
    expect(await running).toBe(true);
    expect([c.download, c.current, c.models[1].downloaded]).toEqual([null, 'isnet-general-use', true]);
    expect(shown).toEqual(['ok:settings.ai.downloadedSwitched{"label":"ISNet · 高质量"}']);
  });

  it('reports a failed download and keeps the model missing', async () => {
    const { c, shown, deps } = setup({ download_cutout_model: () => { throw new Error('所有下载源均失败，最后错误: 超时'); } });
    expect(await downloadModel(c, deps, 'isnet-general-use')).toBe(false);
    expect([c.download, c.current, c.models[1].downloaded]).toEqual([null, 'rmbg-14', false]);
    expect(shown).toEqual(['err:settings.ai.downloadFail{"msg":"所有下载源均失败，最后错误: 超时"}']);
  });

  it('reads a download without a declared size as received bytes only', () => {
    expect(progressText(t, { received: 2_097_152, total: 0 })).toBe('settings.ai.downloading{"received":"2.0"}');
  });
});
