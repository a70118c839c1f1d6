// The text node of the text tool: its making, its style from the options, its size, and the
// strike-through the library does not draw the way the tool wants.
import Konva from 'konva';
import type { Context } from 'konva/lib/Context';

import type { AnnotatorStore } from '../../store/annotator-store';
import { canvasFont, clampFont, fontStyleOf, outlineColour, outlineWidth, TEXT_MARGIN } from '../text-rules';
import { graphemes, splitLines } from '../text-layout';

let measureCtx: CanvasRenderingContext2D | null = null;

// One shared offscreen context measures every character of every text.
export function measurerFor(node: Konva.Text): (piece: string) => number {
  measureCtx ??= document.createElement('canvas').getContext('2d');
  const ctx = measureCtx!;
  const font = canvasFont(node.fontStyle(), node.fontSize(), node.fontFamily());
  return (piece) => {
    if (ctx.font !== font) ctx.font = font;
    return ctx.measureText(piece).width;
  };
}

function lineWidth(node: Konva.Text, line: string): number {
  const m = measurerFor(node);
  return graphemes(line).reduce((w, g) => w + m(g), 0);
}

// The strike lines, after the glyphs: one per text line through its middle, with an
// outline-coloured line under it when the outline is on.
function drawStrike(ctx: Context, node: Konva.Text): void {
  const size = node.fontSize();
  const margin = node.padding();
  const lines = splitLines(node.text());
  const outline = !!node.getAttr('_strikeOutline');
  const pass = (colour: string, width: number) => {
    ctx.save();
    ctx.beginPath();
    lines.forEach((l, k) => {
      const y = margin + (k + 0.5) * size;
      ctx.moveTo(margin, y);
      ctx.lineTo(margin + Math.round(lineWidth(node, l.text)), y);
    });
    ctx.setAttr('strokeStyle', colour);
    ctx.setAttr('lineWidth', width);
    ctx.setAttr('lineCap', 'butt');
    ctx.stroke();
    ctx.restore();
  };
  if (outline) pass(node.stroke() as string, size / 15 + (node.getAttr('_strikeOutlineW') as number));
  pass(node.fill() as string, size / 15);
}

function sceneFunc(this: Konva.Text, ctx: Context, shape: Konva.Shape): void {
  const text = shape as Konva.Text;
  (Konva.Text.prototype as unknown as { _sceneFunc(c: Context): void })._sceneFunc.call(text, ctx);
  if (text.getAttr('_strike') && text.text().trim()) drawStrike(ctx, text);
}

export function createTextNode(at: { x: number; y: number }): Konva.Text {
  return new Konva.Text({
    x: at.x, y: at.y, text: '', padding: TEXT_MARGIN, lineHeight: 1, wrap: 'none', align: 'left', direction: 'ltr',
    draggable: false, _isText: true, sceneFunc,
  });
}

export function applyTextStyle(store: AnnotatorStore, node: Konva.Text, keepSizeAndFamily: boolean): void {
  if (!keepSizeAndFamily) {
    node.fontSize(clampFont(store.curFontSize));
    node.fontFamily(store.curFontFamily);
  }
  node.fontStyle(fontStyleOf(store.textBold, store.textItalic));
  node.textDecoration(store.textUnderline ? 'underline' : '');
  node.fill(store.curColor);
  const o = outlineWidth(node.fontSize());
  if (store.textOutline) {
    node.setAttrs({ stroke: outlineColour(store.curColor), strokeWidth: o, strokeEnabled: true, fillAfterStrokeEnabled: true });
  } else {
    node.setAttrs({ strokeWidth: 0, strokeEnabled: false });
  }
  node.setAttrs({ _strike: store.textStrike, _strikeOutline: store.textStrike && store.textOutline, _strikeOutlineW: o });
}

// Sets the size (clamped), optionally keeping the centre of the text's box where it was.
export function setNodeFontSize(node: Konva.Text, size: number, keepCentre: boolean): number {
  const v = clampFont(Math.round(size));
  const centre = (): { x: number; y: number } => {
    const r = node.getClientRect({ skipShadow: true, skipStroke: true });
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  };
  const before = keepCentre ? centre() : null;
  node.fontSize(v);
  node.scale({ x: 1, y: 1 });
  if (node.offsetX() || node.offsetY()) node.offset({ x: node.width() / 2, y: node.height() / 2 });
  if (before) {
    const after = centre();
    node.position({ x: node.x() + before.x - after.x, y: node.y() + before.y - after.y });
  }
  return v;
}

export const effectiveFontSize = (node: Konva.Text) => clampFont(node.fontSize() * node.scaleX());
