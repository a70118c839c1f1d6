import { describe, expect, it } from 'vitest';

import { DrawProbe, type ProbeEvent } from './draw-probe';

function probe() {
  let now = 1000;
  const p = new DrawProbe('shape:rect', { width: 800, height: 600, pixelRatio: 2, hitWidth: 0, hitHeight: 0 }, () => now,
    { ratio: 2, originX: 0, originY: 0 });
  const ev = (over: Partial<ProbeEvent> = {}): ProbeEvent => ({
    raw: false, timeStamp: now - 3, moved: true, screenX: 10, screenY: 20, clientX: 10, clientY: 20, dpr: 1, ...over,
  });
  return { p, ev, advance: (ms: number) => { now += ms; } };
}

describe('drawing probe', () => {
  it('logs nothing for a stroke without events after the press', () => {
    expect(probe().p.line()).toBeNull();
  });

  it('reports counts, gaps, lag, residual, long gaps and the layer snapshot', () => {
    const { p, ev, advance } = probe();
    p.event(ev({ raw: true }));
    p.drawn();
    advance(10);
    p.event(ev());
    p.drawn();
    advance(60);
    p.event(ev({ moved: false, screenX: -5 }));
    p.update(0.5, 0.25, 0);
    const line = p.line()!;
    expect(line.startsWith('[标注绘制探针] 工具=shape:rect 时长=70ms 事件=3(raw=1 mouse=2) 重绘=2 丢帧率=33%')).toBe(true);
    expect(line).toContain('事件间隔均值=35.00ms 最大=60.00ms');
    expect(line).toContain('移动间隔均值=10.00ms');
    expect(line).toContain('事件频率≈100.0Hz');
    expect(line).toContain('坐标残差(物理px) 均值=20.00 峰值=20.00 样本=2 DPR=1');
    expect(line).toContain('输入延迟(ms) 均值=3.00 峰值=3.00');
    expect(line).toContain('长间隔(>50ms)检测 #3 gap=60.00ms mouse');
    expect(line.endsWith('previewLayer快照 逻辑=800x600 物理=1600x1200 pixelRatio=2.00 hitCanvas=0x0')).toBe(true);
  });
});
