// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import { createAnnotatorStore } from './annotator-store';
import { createToolOptionSetters, type ToolSetterHooks } from './tool-setters';

function setup(opts: { canChoose?: boolean } = {}) {
  const store = createAnnotatorStore();
  const calls: string[] = [];
  const bumps: string[] = [];
  const hook = (name: string) => (...args: unknown[]) => void calls.push(args.length ? `${name}(${args.join(',')})` : name);
  const hooks: ToolSetterHooks = {
    canChooseTool: () => opts.canChoose ?? true,
    endToolGestures: hook('endToolGestures'), leaveAiErase: hook('leaveAiErase'), clearToolAids: hook('clearToolAids'),
    freezeAll: hook('freezeAll'), toolChosen: hook('toolChosen'), applyToolStyle: hook('applyToolStyle'),
    setTextFontSize: hook('setTextFontSize'), setTextFontFamily: hook('setTextFontFamily'),
    rebuildStampPreview: hook('rebuildStampPreview'), applyMosaicFilter: hook('applyMosaicFilter'),
    refitMagnifiers: hook('refitMagnifiers'), styleMagnifierBorders: hook('styleMagnifierBorders'),
    finishPolyline: hook('finishPolyline'), replaceShapeKind: hook('replaceShapeKind'), replaceArrowKind: hook('replaceArrowKind'),
    highlighterKindChanged: hook('highlighterKindChanged'), hideAiEraseBrush: hook('hideAiEraseBrush'),
    setStepCounter: hook('setStepCounter'), bump: (k) => void bumps.push(k),
  };
  return { store, calls, bumps, set: createToolOptionSetters(store, hooks) };
}

describe('choosing a tool', () => {
  it('switches the tool on, bumps it once, and ends gestures before anything else', () => {
    const { store, calls, bumps, set } = setup();
    set.chooseTool('pen');
    expect(store.currentTool).toBe('pen');
    expect(calls).toEqual(['endToolGestures', 'leaveAiErase', 'clearToolAids', 'toolChosen']);
    expect(bumps).toEqual(['tool.pen']);
  });

  it('choosing the pen twice leaves no tool and freezes every node', () => {
    const { store, calls, bumps, set } = setup();
    set.chooseTool('pen');
    calls.length = 0;
    set.chooseTool('pen');
    expect(store.currentTool).toBeNull();
    expect(calls).toContain('freezeAll');
    expect(bumps).toEqual(['tool.pen']);
  });

  it('does nothing in an editor without a picture', () => {
    const { store, calls, set } = setup({ canChoose: false });
    set.chooseTool('shape');
    expect([store.currentTool, calls]).toEqual([null, []]);
  });
});

describe('widths', () => {
  it.each([
    ['pen', false, 7.6, 'pen', 8],
    ['pen', false, 99, 'pen', 50],
    ['text', false, 0, 'shape', 1],
    [null, false, 12, 'shape', 12],
    ['eraser', false, 3, 'eraser', 6],
    ['eraser', false, 200, 'eraser', 80],
    [null, true, 90, 'eraser', 80],
  ] as const)('tool %s, AI erase %s: setWidth(%d) writes widths.%s = %d', (tool, ai, n, key, v) => {
    const { store, calls, set } = setup();
    store.currentTool = tool;
    store.aiEraseActive = ai;
    set.setWidth(n);
    expect(store.widths[key]).toBe(v);
    expect(calls).toEqual(['applyToolStyle']);
  });

  it('ignores a width that is not a number', () => {
    const { store, set } = setup();
    set.setWidth(Number.NaN);
    expect(store.widths.shape).toBe(3);
  });
});

describe('numbers from the option bar', () => {
  it.each([['0', 1], ['-3', 1], ['abc', 1], ['2.6', 3], [7, 7], ['1e9', 99999], [100000, 99999], [99999, 99999]])('setStepStart(%s) stores %d and restarts the count', (n, v) => {
    const { store, calls, set } = setup();
    set.setStepStart(n);
    expect(store.stepStart).toBe(v);
    expect(calls).toEqual([`setStepCounter(${v})`, 'rebuildStampPreview']);
  });

  it.each([[5.04, 5], [1.44, 1.5], [2.25, 2.3], [3, 3]])('setMagnifierZoom(%d) stores %d', (z, v) => {
    const { store, set } = setup();
    set.setMagnifierZoom(z);
    expect(store.magnifier.zoom).toBe(v);
  });

  it.each([
    ['mosaic', 60, 50], ['mosaic', 4, 5], ['blur', 0, 1], ['blur', 12.4, 12],
  ] as const)('%s strength %d is stored as %d', (kind, n, v) => {
    const { store, set } = setup();
    store.mosaicKind = kind;
    set.setMosaicValue(n);
    expect(store.mosaicVal[kind]).toBe(v);
  });

  it.each([[0, 24], [Number.NaN, 24], [7, 8], [300, 200], [31.5, 32]])('setFontSize(%d) stores %d', (n, v) => {
    const { store, set } = setup();
    set.setFontSize(n);
    expect(store.curFontSize).toBe(v);
  });
});

describe('kinds and usage keys', () => {
  it('bumps a usage key only when the value changes', () => {
    const { bumps, set } = setup();
    set.setShapeKind('rect');
    set.setShapeKind('ellipse');
    set.setShapeKind('ellipse');
    set.setArrowKind('double');
    set.setHighlighterKind('brush');
    set.setMagnifierBorder('solid');
    set.setMagnifierBorder('dashed');
    set.setMosaicKind('blur');
    set.setStepShape('rounded');
    set.setAiEraseRegion('lasso');
    expect(bumps).toEqual([
      'sub.shape_kind.ellipse', 'sub.arrow_kind.double', 'sub.highlighter_kind.brush', 'sub.magnifier_border.dashed',
      'sub.mosaic_kind.blur', 'sub.step_shape.rounded', 'sub.ai_erase_region.lasso',
    ]);
  });

  it('finishes a click-click arrow before rebuilding the selected arrow in the new kind', () => {
    const { store, calls, set } = setup();
    set.setArrowKind('plain');
    expect(store.arrowKind).toBe('plain');
    expect(calls).toEqual(['finishPolyline', 'replaceArrowKind(plain)']);
  });

  it.each([['ganzhi', 'gan'], ['letter', 'upper'], ['cjk', 'upper']] as const)('step type %s sets the variant %s', (type, variant) => {
    const { store, set } = setup();
    store.stepVariant = 'lower';
    set.setStepType(type);
    expect(store.stepVariant).toBe(variant);
  });

  it('toggles the known text styles only', () => {
    const { store, calls, set } = setup();
    set.toggleTextStyle('bold');
    set.toggleTextStyle('shadow');
    expect([store.textBold, calls]).toEqual([true, ['applyToolStyle']]);
  });

  it('a custom colour becomes the current colour', () => {
    const { store, calls, set } = setup();
    set.setCustomColor('#12345680');
    expect([store.customColor, store.curColor]).toEqual(['#12345680', '#12345680']);
    expect(calls).toEqual(['applyToolStyle', 'rebuildStampPreview']);
  });
});
