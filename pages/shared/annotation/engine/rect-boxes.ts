// Rectangles drawn as elements of the page among the stage's layers rather than on a
// full-screen canvas. Every frame composes each full-screen layer again, which on a software
// renderer is a large share of a frame at 3840 × 2160; a box of one plain colour is kept by
// the compositor as a layer of that colour, so moving it costs no painting at all. Rounded
// corners need one painted element instead (the slower road, taken only for them).

export interface Boxes {
  sides: HTMLDivElement[]; // four plain boxes
  round: HTMLDivElement; // the rounded form
}

export interface Box { x: number; y: number; w: number; h: number }

function element(style: string): HTMLDivElement {
  const d = document.createElement('div');
  d.style.cssText = `position:absolute;pointer-events:none;left:0;top:0;width:0;height:0;display:none;${style}`;
  return d;
}

export function makeBoxes(colour: string): Boxes {
  return {
    sides: [0, 1, 2, 3].map(() => element(`will-change:transform;background:${colour}`)),
    round: element('box-sizing:border-box'),
  };
}

export const allOf = (b: Boxes) => [...b.sides, b.round];

// Into `content` in a row right before `next` (a layer's canvas), unless they are there
// already: a box moved in the tree is painted again, and the shade's cover the whole screen.
export function placeBefore(b: Boxes, content: HTMLElement, next: Element): void {
  let after: Element = next;
  for (const d of allOf(b).reverse()) {
    if (d.parentElement !== content || d.nextSibling !== after) content.insertBefore(d, after);
    after = d;
  }
}

export function hideBoxes(b: Boxes): void {
  for (const d of allOf(b)) d.style.display = 'none';
}

function put(d: HTMLDivElement, x: number, y: number, w: number, h: number): void {
  Object.assign(d.style, { display: 'block', left: `${x}px`, top: `${y}px`, width: `${Math.max(0, w)}px`, height: `${Math.max(0, h)}px` });
}

// Everything of the stage but `r` (all of it without one), in `colour`.
export function placeAround(b: Boxes, r: Box | null, stage: { width: number; height: number }, radius: number, colour: string): void {
  const { width: W, height: H } = stage;
  if (r && radius > 0) {
    hideBoxes(b);
    put(b.round, r.x, r.y, r.w, r.h);
    const spread = Math.ceil(Math.max(W, H));
    Object.assign(b.round.style, { borderRadius: `${radius}px`, boxShadow: `0 0 0 ${spread}px ${colour}`, border: '0' });
    return;
  }
  b.round.style.display = 'none';
  const h = r ?? { x: 0, y: 0, w: 0, h: 0 };
  const [top, bottom, left, right] = b.sides;
  put(top, 0, 0, W, h.y);
  put(bottom, 0, h.y + h.h, W, H - h.y - h.h);
  put(left, 0, h.y, h.x, h.h);
  put(right, h.x + h.w, h.y, W - h.x - h.w, h.h);
}

// A stroke `width` wide on the edge of `r`, half inside and half outside, as a stroked
// shape's; with `radius`, its rounded corners follow the rectangle's.
export function placeAlong(b: Boxes, r: Box, width: number, radius: number, colour: string): void {
  const half = width / 2;
  if (radius > 0) {
    hideBoxes(b);
    put(b.round, r.x - half, r.y - half, r.w + width, r.h + width);
    Object.assign(b.round.style, { borderRadius: `${radius + half}px`, border: `${width}px solid ${colour}`, boxShadow: 'none' });
    return;
  }
  b.round.style.display = 'none';
  const [top, bottom, left, right] = b.sides;
  put(top, r.x - half, r.y - half, r.w + width, width);
  put(bottom, r.x - half, r.y + r.h - half, r.w + width, width);
  put(left, r.x - half, r.y + half, width, r.h - width);
  put(right, r.x + r.w - half, r.y + half, width, r.h - width);
}
