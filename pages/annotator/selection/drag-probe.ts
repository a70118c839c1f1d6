// Statistics of the drag that draws a selection, logged as one line at its release.
const f1 = (v: number) => v.toFixed(1);

export class DragProbe {
  private readonly started: number;
  private events = 0;
  private redraws = 0;
  private lastAt: number | null = null;
  private gapSum = 0;
  private gapMax = 0;
  private workSum = 0;
  private workMax = 0;
  private lagSum = 0;
  private lagCount = 0;

  constructor(private readonly now: () => number) {
    this.started = now();
  }

  // `stamp` is the event's time stamp on the same clock as `now`, when known.
  event(stamp?: number): void {
    const at = this.now();
    this.events++;
    if (this.lastAt !== null) {
      const gap = at - this.lastAt;
      this.gapSum += gap;
      this.gapMax = Math.max(this.gapMax, gap);
    }
    this.lastAt = at;
    if (typeof stamp === 'number' && stamp > 0) {
      const lag = at - stamp;
      if (lag >= 0 && lag <= 1000) {
        this.lagSum += lag;
        this.lagCount++;
      }
    }
  }

  redrawn(ms: number): void {
    this.redraws++;
    this.workSum += ms;
    this.workMax = Math.max(this.workMax, ms);
  }

  // Nothing when the drag saw no event.
  line(gesture: string): string | null {
    if (!this.events) return null;
    const ms = this.now() - this.started;
    const gaps = Math.max(1, this.events - 1);
    const rate = ms > 0 ? (this.events * 1000) / ms : 0;
    return `[选区拖曳探针] 手势=${gesture} 时长=${f1(ms)}ms 事件=${this.events} 重绘=${this.redraws} ` +
      `平均间隔=${f1(this.gapSum / gaps)}ms 最大间隔=${f1(this.gapMax)}ms 事件率=${f1(rate)}/s ` +
      `重绘均值=${f1(this.redraws ? this.workSum / this.redraws : 0)}ms 重绘峰值=${f1(this.workMax)}ms ` +
      `输入延迟=${f1(this.lagCount ? this.lagSum / this.lagCount : 0)}ms`;
  }
}
