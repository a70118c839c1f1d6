// The setters behind the tool bar, the option bar, the emoji panel and the keys. Each writes
// the store first, bumps its usage key only when the value changes, then lets the engine
// carry the change to the canvas through the hooks.
import type { AnnotatorStore } from './annotator-store';
import { RANGES, defaultStepVariant, type StepTypeKey, type StepVariantKey, type ToolKey } from './annotator-tables';

export interface ToolSetterHooks {
  // False in the editor while no picture is loaded.
  canChooseTool(): boolean;
  // Ends a text edit and finishes a click-click arrow.
  endToolGestures(): void;
  // Leaves AI erase without re-placing the bars.
  leaveAiErase(): void;
  // Stroke cursor off, move and selection outlines hidden, stamp preview and pending stamp gone.
  clearToolAids(): void;
  freezeAll(): void;
  // Selection dropped, layer drawn, brush circle hidden, option bar and cursor set, stamp preview.
  toolChosen(): void;
  applyToolStyle(): void;
  setTextFontSize(size: number): void;
  setTextFontFamily(family: string): void;
  rebuildStampPreview(): void;
  applyMosaicFilter(): void;
  refitMagnifiers(): void;
  styleMagnifierBorders(): void;
  finishPolyline(): void;
  // Rebuild the selected node in the new kind when the rule allows it.
  replaceShapeKind(kind: ShapeKind): void;
  replaceArrowKind(kind: ArrowKindOption): void;
  highlighterKindChanged(): void;
  hideAiEraseBrush(): void;
  setStepCounter(n: number): void;
  bump(key: string): void;
}

export type ShapeKind = AnnotatorStore['shapeKind'];
export type ArrowKindOption = AnnotatorStore['arrowKind'];
export type WidthKey = keyof AnnotatorStore['widths'];
export type TextStyleKey = 'bold' | 'italic' | 'outline' | 'underline' | 'strike';

const TEXT_STYLE_FIELDS = {
  bold: 'textBold', italic: 'textItalic', outline: 'textOutline', underline: 'textUnderline', strike: 'textStrike',
} as const;

const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

// The eraser's entry while AI erase is active; else the tool's own entry, else the shape's.
export function widthKey(store: AnnotatorStore): WidthKey {
  if (store.aiEraseActive) return 'eraser';
  const tool = store.currentTool;
  return tool && tool in store.widths ? (tool as WidthKey) : 'shape';
}

export const currentWidth = (store: AnnotatorStore) => store.widths[widthKey(store)];

export function createToolOptionSetters(store: AnnotatorStore, hooks: ToolSetterHooks) {
  // Writes a value with a usage key, bumping it only on a change.
  function choose<K extends keyof AnnotatorStore>(field: K, value: AnnotatorStore[K], usage: string): void {
    const changed = store[field] !== value;
    store[field] = value;
    if (changed) hooks.bump(`${usage}.${String(value)}`);
  }

  const setters = {
    chooseTool(tool: ToolKey): void {
      if (!hooks.canChooseTool()) return;
      hooks.endToolGestures();
      const changed = tool !== store.currentTool;
      hooks.leaveAiErase();
      hooks.clearToolAids();
      if (changed) {
        store.currentTool = tool;
      } else {
        store.currentTool = null;
        hooks.freezeAll();
      }
      hooks.toolChosen();
      if (changed) hooks.bump(`tool.${tool}`);
    },

    setWidth(n: number): void {
      const key = widthKey(store);
      const v = Math.round(Number(n));
      if (!Number.isFinite(v)) return;
      const range = key === 'eraser' ? RANGES.eraserWidth : RANGES.width;
      store.widths[key] = clamp(v, range.min, range.max);
      hooks.applyToolStyle();
    },

    setFontSize(n: number): void {
      const v = Math.round(Number(n));
      const size = !Number.isFinite(v) || v === 0 ? store.curFontSize || 24 : v;
      store.curFontSize = clamp(size, RANGES.fontSize.min, RANGES.fontSize.max);
      hooks.setTextFontSize(store.curFontSize);
      hooks.applyToolStyle();
    },

    setFontFamily(family: string): void {
      store.curFontFamily = family;
      hooks.setTextFontFamily(family);
      hooks.applyToolStyle();
    },

    toggleFill(): void {
      store.curFill = !store.curFill;
      hooks.applyToolStyle();
    },

    setColor(colour: string): void {
      store.curColor = colour;
      hooks.applyToolStyle();
      hooks.rebuildStampPreview();
    },

    setCustomColor(colour: string): void {
      store.customColor = colour;
      setters.setColor(colour);
    },

    setEmoji(emoji: string): void {
      store.curEmoji = emoji;
      hooks.rebuildStampPreview();
    },

    toggleTextStyle(key: string): void {
      const field = TEXT_STYLE_FIELDS[key as TextStyleKey];
      if (!field) return;
      store[field] = !store[field];
      hooks.applyToolStyle();
    },

    setMosaicKind(kind: AnnotatorStore['mosaicKind']): void {
      choose('mosaicKind', kind, 'sub.mosaic_kind');
      hooks.applyMosaicFilter();
    },

    setMosaicValue(n: number): void {
      const v = Math.round(Number(n));
      if (!Number.isFinite(v)) return;
      const kind = store.mosaicKind;
      store.mosaicVal[kind] = clamp(v, RANGES[kind].min, RANGES[kind].max);
      hooks.applyMosaicFilter();
    },

    setMagnifierZoom(z: number): void {
      const v = Math.round(Number(z) * 10) / 10;
      if (!Number.isFinite(v)) return;
      store.magnifier.zoom = clamp(v, RANGES.magnifierZoom.min, RANGES.magnifierZoom.max);
      hooks.refitMagnifiers();
    },

    setMagnifierBorder(border: AnnotatorStore['magnifier']['border']): void {
      const changed = store.magnifier.border !== border;
      store.magnifier.border = border;
      if (changed) hooks.bump(`sub.magnifier_border.${border}`);
      hooks.styleMagnifierBorders();
    },

    setShapeKind(kind: ShapeKind): void {
      choose('shapeKind', kind, 'sub.shape_kind');
      hooks.replaceShapeKind(kind);
    },

    setArrowKind(kind: ArrowKindOption): void {
      choose('arrowKind', kind, 'sub.arrow_kind');
      hooks.finishPolyline();
      hooks.replaceArrowKind(kind);
    },

    setHighlighterKind(kind: AnnotatorStore['highlighterKind']): void {
      choose('highlighterKind', kind, 'sub.highlighter_kind');
      hooks.highlighterKindChanged();
    },

    setAiEraseRegion(region: AnnotatorStore['aiEraseRegion']): void {
      choose('aiEraseRegion', region, 'sub.ai_erase_region');
      hooks.hideAiEraseBrush();
    },

    setStepType(type: StepTypeKey): void {
      choose('stepType', type, 'sub.step_type');
      store.stepVariant = defaultStepVariant(type);
      hooks.rebuildStampPreview();
    },

    setStepVariant(variant: StepVariantKey): void {
      store.stepVariant = variant;
      hooks.rebuildStampPreview();
    },

    setStepShape(shape: AnnotatorStore['stepShape']): void {
      choose('stepShape', shape, 'sub.step_shape');
      hooks.rebuildStampPreview();
    },

    setStepStart(n: number | string): void {
      const v = Math.round(Number(n));
      store.stepStart = Number.isFinite(v) && v !== 0 ? clamp(v, RANGES.stepStart.min, RANGES.stepStart.max) : 1;
      hooks.setStepCounter(store.stepStart);
      hooks.rebuildStampPreview();
    },

    restartSteps(): void {
      hooks.setStepCounter(store.stepStart);
      hooks.rebuildStampPreview();
    },
  };
  return setters;
}

export type ToolOptionSetters = ReturnType<typeof createToolOptionSetters>;
