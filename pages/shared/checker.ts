// The checkerboard shown behind a picture's transparent pixels where the page draws it on a
// canvas (a pin, the editor's stage): white with "#c8ccd4" squares at the top-left and
// bottom-right of each 16 px tile.

export function checkerTile(): HTMLCanvasElement | null {
  const tile = document.createElement('canvas');
  tile.width = 16;
  tile.height = 16;
  const t = tile.getContext('2d');
  if (!t) return null;
  t.fillStyle = '#ffffff';
  t.fillRect(0, 0, 16, 16);
  t.fillStyle = '#c8ccd4';
  t.fillRect(0, 0, 8, 8);
  t.fillRect(8, 8, 8, 8);
  return tile;
}

export function checkerPattern(ctx: CanvasRenderingContext2D): CanvasPattern | null {
  const tile = checkerTile();
  return tile && ctx.createPattern(tile, 'repeat');
}
