import { describe, expect, it } from 'vitest';

import { NOT_AVAILABLE_PREFIX } from '../command';
import { base64Of, busyHueStep, classifyAiFailure } from './ai-answers';

const CPU = 'CPU_NO_AVX2:当前 CPU 不支持 AVX2 指令集，AI 抠图 / AI 擦图 / 提取文字不可用';

describe('AI failures', () => {
  it.each([
    ['cutout', `${NOT_AVAILABLE_PREFIX}背景移除尚未提供`, { kind: 'notAvailable' }],
    ['erase', `${NOT_AVAILABLE_PREFIX}擦图尚未提供`, { kind: 'notAvailable' }],
    ['cutout', CPU, { kind: 'cpu' }],
    ['erase', `抠图任务异常: ${CPU}`, { kind: 'cpu' }],
    ['cutout', 'AI_SDK_UNAVAILABLE:抠图模型未就绪，请在设置中下载', { kind: 'modelUnavailable', text: '抠图模型未就绪，请在设置中下载' }],
    ['cutout', 'AI_SDK_UNAVAILABLE:', { kind: 'modelUnavailable', text: '' }],
    ['erase', 'AI_SDK_UNAVAILABLE:x', { kind: 'other', text: 'AI_SDK_UNAVAILABLE:x' }],
    ['erase', 'ERASE_MODEL_MISSING:AI 擦图模型未就绪', { kind: 'modelMissing' }],
    ['cutout', 'ERASE_MODEL_MISSING:AI 擦图模型未就绪', { kind: 'other', text: 'ERASE_MODEL_MISSING:AI 擦图模型未就绪' }],
    ['erase', '蒙版 base64 解码失败: bad', { kind: 'other', text: '蒙版 base64 解码失败: bad' }],
  ] as const)('%s: %s', (action, text, expected) => {
    expect(classifyAiFailure(action, text)).toEqual(expected);
  });

  it('a not-available answer wins over a code inside its sentence', () => {
    expect(classifyAiFailure('cutout', `${NOT_AVAILABLE_PREFIX}CPU_NO_AVX2`)).toEqual({ kind: 'notAvailable' });
  });
});

describe('helpers', () => {
  it('takes the Base64 part of a data address', () => {
    expect(base64Of('data:image/png;base64,iVBOR=')).toBe('iVBOR=');
    expect(base64Of('iVBOR=')).toBe('iVBOR=');
  });

  it('steps the busy hue at most once per 33 ms and wraps at 360', () => {
    const st = { hue: 352, last: 0 };
    expect([busyHueStep(st, 20), st.hue]).toEqual([false, 352]);
    expect([busyHueStep(st, 33), st.hue]).toEqual([true, 0]);
    expect([busyHueStep(st, 50), st.hue]).toEqual([false, 0]);
    expect([busyHueStep(st, 66), st.hue]).toEqual([true, 8]);
  });
});
