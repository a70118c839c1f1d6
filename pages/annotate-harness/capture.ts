// A made-up frozen desktop: a gradient with a few windows, at the capture's physical size.
export function syntheticCapture(width: number, height: number): HTMLCanvasElement {
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const ctx = c.getContext('2d')!;
  const g = ctx.createLinearGradient(0, 0, width, height);
  g.addColorStop(0, '#1d4e89');
  g.addColorStop(1, '#5fa8d3');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, width, height);
  const k = width / 1600;
  const windows = [
    { x: 120, y: 90, w: 700, h: 460, title: 'Documents', body: '#f6f7f9' },
    { x: 640, y: 380, w: 820, h: 560, title: 'Terminal', body: '#1e1e24' },
    { x: 180, y: 700, w: 380, h: 300, title: 'Notes', body: '#fff7d6' },
  ];
  for (const w of windows) {
    ctx.fillStyle = 'rgba(0,0,0,0.25)';
    ctx.fillRect((w.x + 8) * k, (w.y + 10) * k, w.w * k, w.h * k);
    ctx.fillStyle = '#e3e6ea';
    ctx.fillRect(w.x * k, w.y * k, w.w * k, 44 * k);
    ctx.fillStyle = w.body;
    ctx.fillRect(w.x * k, (w.y + 44) * k, w.w * k, (w.h - 44) * k);
    ctx.fillStyle = '#333';
    ctx.font = `${Math.round(22 * k)}px sans-serif`;
    ctx.fillText(w.title, (w.x + 18) * k, (w.y + 30) * k);
    ctx.fillStyle = w.body === '#1e1e24' ? '#9ad18b' : '#8a8f99';
    for (let i = 0; i < 8; i++) ctx.fillRect((w.x + 24) * k, (w.y + 80 + i * 36) * k, (w.w - 80 - (i % 3) * 90) * k, 12 * k);
  }
  return c;
}
