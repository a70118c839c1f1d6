// Annotation kinds are told apart only by marker attributes set when a node is built.
// Nodes without any are the rectangles and ellipses of the shape tool.
import Konva from 'konva';

export type Marker =
  | '_endpoints' | '_arrowKind' | '_noHandles' | '_hlRect' | '_wMul' | '_isMosaic' | '_mkind'
  | '_isMagnifier' | '_magBorder' | '_isText' | '_isStamp' | '_stepVal' | '_bw' | '_bh';

export const marker = <T = unknown>(node: Konva.Node, name: Marker): T | undefined => node.getAttr(name) as T | undefined;

export const hasEndpoints = (n: Konva.Node) => !!marker(n, '_endpoints');
export const isArrowShape = (n: Konva.Node) => !!marker(n, '_arrowKind');
export const hasNoHandles = (n: Konva.Node) => !!marker(n, '_noHandles');
export const isHighlightRect = (n: Konva.Node) => !!marker(n, '_hlRect');
export const isMosaic = (n: Konva.Node) => !!marker(n, '_isMosaic');
export const isMagnifier = (n: Konva.Node) => !!marker(n, '_isMagnifier');
export const isText = (n: Konva.Node) => !!marker(n, '_isText');
export const isStamp = (n: Konva.Node) => !!marker(n, '_isStamp');
export const stepValue = (n: Konva.Node) => marker<number>(n, '_stepVal');
export const widthMultiplier = (n: Konva.Node) => marker<number>(n, '_wMul') ?? 1;

// A rectangle or an ellipse of the shape tool.
export const isPlainShape = (n: Konva.Node) =>
  (n instanceof Konva.Rect && !isHighlightRect(n) && !isMosaic(n)) || n instanceof Konva.Ellipse;

// Any text node, an emoji stamp included.
export const isTextNode = (n: Konva.Node) => n instanceof Konva.Text || isText(n);
