import { describe, expect, it } from 'vitest';

import { classifyOcrFailure, errorForLog, joinForCopy, readOcrAnswer, readingOrder, toPageLines } from './ocr-rules';

const box = (text: string, left: number, top: number, width = 40, height = 10) => ({ text, left, top, width, height });

describe('reading order', () => {
  it.each([
    ['rows top to bottom whatever the answer order', [box('b', 0, 30), box('a', 0, 0)], ['a', 'b']],
    ['one row left to right although slightly offset', [box('right', 100, 3), box('left', 0, 0)], ['left', 'right']],
    ['a line lower by more than half the smaller height is a new row', [box('low', 0, 6), box('high', 100, 0)], ['high', 'low']],
    ['offset of exactly half stays on the row', [box('second', 50, 5), box('first', 0, 0)], ['first', 'second']],
    ['a tall and a short line compare by the smaller height', [box('tall', 100, 0, 40, 40), box('short', 0, 16, 40, 8)], ['short', 'tall']],
  ])('%s', (_, lines, want) => {
    expect(readingOrder(lines).map((l) => l.text)).toEqual(want);
  });
});

describe('copy-all join', () => {
  it.each([
    ['side by side with overlapping heights: two spaces', [box('B', 60, 2), box('A', 0, 0)], 'A  B'],
    ['lower by more than half its height: line break', [box('A', 0, 0), box('B', 0, 20)], 'A\nB'],
    ['rows of several pieces', [box('d', 60, 30), box('c', 0, 31), box('b', 60, 0), box('a', 0, 1)], 'a  b\nc  d'],
    ['one line', [box('only', 0, 0)], 'only'],
    ['no lines', [], ''],
    ['texts kept as recognised, spaces and CJK included', [box(' 你好 ', 0, 0), box('world', 0, 40)], ' 你好 \nworld'],
  ])('%s', (_, lines, want) => {
    expect(joinForCopy(lines)).toBe(want);
  });
});

describe('answer', () => {
  it('places physical boxes over the selection at the pixel ratio', () => {
    const a = readOcrAnswer({ img_w: 200, img_h: 100, lines: [{ text: 'x', x: 20, y: 10, w: 40, h: 20 }] });
    expect(a).not.toBeNull();
    const [l] = toPageLines(a!.lines, { x: 100, y: 50, width: 100, height: 50 }, 2);
    expect([l.left, l.top, l.width, l.height, l.x, l.w]).toEqual([110, 55, 20, 10, 20, 40]);
  });
  it.each([
    ['not an object', 'text'],
    ['lines missing', { img_w: 1, img_h: 1 }],
    ['a line without text', { img_w: 1, img_h: 1, lines: [{ x: 0, y: 0, w: 1, h: 1 }] }],
    ['a negative box number', { img_w: 1, img_h: 1, lines: [{ text: 'a', x: -1, y: 0, w: 1, h: 1 }] }],
  ])('refuses %s', (_, v) => {
    expect(readOcrAnswer(v)).toBeNull();
  });
});

describe('failures', () => {
  it.each([
    ['CPU_NO_AVX2:当前 CPU 不支持 AVX2 指令集', { kind: 'cpu' }],
    ['OCR_SDK_UNAVAILABLE:未找到 OCR 引擎 (PaddleOCR CLI)', { kind: 'unsupported', text: '未找到 OCR 引擎 (PaddleOCR CLI)' }],
    ['OCR_SDK_UNAVAILABLE:', { kind: 'unsupported', text: '' }],
    ['OCR_NO_TEXT:所选区域未识别到文字', { kind: 'noText' }],
    ['OCR CLI 超时：60 秒内未结束，已终止', { kind: 'fail', msg: 'OCR CLI 超时：60 秒内未结束，已终止' }],
  ])('%s', (error, want) => {
    expect(classifyOcrFailure(error)).toEqual(want);
  });
  it('keeps recognised text out of log lines', () => {
    expect(errorForLog('解析 OCR JSON 失败: bad，JSON内容: {"results":[{"text":"secret"')).toBe('解析 OCR JSON 失败: bad，JSON内容: <28 字符>');
    expect(errorForLog('OCR CLI 未输出 JSON，stdout: secret')).toBe('OCR CLI 未输出 JSON，stdout: <6 字符>');
    expect(errorForLog('OCR CLI 退出码非零: bad picture')).toBe('OCR CLI 退出码非零: bad picture');
  });
});
