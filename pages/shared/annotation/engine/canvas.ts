// A blank canvas of a size with its 2D context, for the engine's pictures made off the stage;
// `failure` is the error when the browser gives no context.
export function newCanvas(width: number, height: number, failure = '创建画布失败'): { canvas: HTMLCanvasElement; ctx: CanvasRenderingContext2D } {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error(failure);
  return { canvas, ctx };
}
