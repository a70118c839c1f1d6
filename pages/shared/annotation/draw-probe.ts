// Timing figures of one drawn stroke, from the press to the release, logged as one line:
// event counts and gaps, input lag, the coordinate residual between screen and stage,
// reshape and redraw costs, and a snapshot of the preview layer.

export interface ProbeEvent {
  raw: boolean;
  timeStamp: number;
  moved: boolean;
  screenX: number; screenY: number; clientX: number; clientY: number;
  dpr: number;
}

export interface LayerSnapshot { width: number; height: number; pixelRatio: number; hitWidth: number; hitHeight: number }

interface Stat { sum: number; max: number; n: number }
const stat = (): Stat => ({ sum: 0, max: 0, n: 0 });
const add = (s: Stat, v: number) => { s.sum += v; s.max = Math.max(s.max, v); s.n++; };
const mean = (s: Stat) => (s.n ? s.sum / s.n : 0);
const f2 = (v: number) => v.toFixed(2);

const LONG_GAP_MS = 50;
const MAX_LONG_GAPS = 10;
const SAMPLE_EVERY = 25;
const MAX_SAMPLES = 8;

export class DrawProbe {
  private readonly started: number;
  private raw = 0;
  private mouse = 0;
  private redraws = 0;
  private lastAt: number | null = null;
  private lastMoveAt: number | null = null;
  private readonly gaps = stat();
  private readonly moveGaps = stat();
  private readonly longGaps: string[] = [];
  private readonly lag = stat();
  private readonly present = stat();
  private readonly residual = stat();
  private readonly dprs = new Set<number>();
  private readonly samples: string[] = [];
  private readonly reshape = stat();
  private readonly redraw = stat();
  private readonly outline = stat();

  constructor(
    private readonly label: string,
    private readonly snapshot: LayerSnapshot,
    private readonly now: () => number,
    private readonly capture: { ratio: number; originX: number; originY: number },
  ) {
    this.started = now();
  }

  get events(): number { return this.raw + this.mouse; }

  event(e: ProbeEvent): void {
    const at = this.now();
    if (e.raw) this.raw++;
    else this.mouse++;
    if (this.lastAt !== null) {
      const gap = at - this.lastAt;
      add(this.gaps, gap);
      if (gap > LONG_GAP_MS && this.longGaps.length < MAX_LONG_GAPS) {
        this.longGaps.push(`#${this.events} gap=${f2(gap)}ms ${e.raw ? 'raw' : 'mouse'}`);
      }
    }
    this.lastAt = at;
    if (e.moved) {
      if (this.lastMoveAt !== null) add(this.moveGaps, at - this.lastMoveAt);
      this.lastMoveAt = at;
    }
    const lag = at - e.timeStamp;
    if (lag >= 0 && lag < 1000) add(this.lag, lag);
    if (e.screenX >= 0 && e.screenY >= 0) {
      const { ratio, originX, originY } = this.capture;
      const r = Math.max(
        Math.abs(e.screenX * e.dpr - (e.clientX * ratio + originX)),
        Math.abs(e.screenY * e.dpr - (e.clientY * ratio + originY)),
      );
      add(this.residual, r);
      this.dprs.add(e.dpr);
      if ((this.events - 1) % SAMPLE_EVERY === 0 && this.samples.length < MAX_SAMPLES) {
        this.samples.push(`#${this.events} screen=(${e.screenX},${e.screenY}) client=(${f2(e.clientX)},${f2(e.clientY)}) 残差=${f2(r)}`);
      }
    }
  }

  // Times of one update: reshaping the node, redrawing the preview layer, moving the outline.
  update(reshapeMs: number, redrawMs: number, outlineMs: number): void {
    add(this.reshape, reshapeMs);
    add(this.redraw, redrawMs);
    add(this.outline, outlineMs);
  }

  drawn(): void { this.redraws++; }

  presented(eventTimeStamp: number): void {
    const lag = this.now() - eventTimeStamp;
    if (lag >= 0 && lag < 1000) add(this.present, lag);
  }

  // The line to log, or null when no event arrived after the press.
  line(): string | null {
    if (!this.events) return null;
    const moveMean = mean(this.moveGaps);
    const parts = [
      `[标注绘制探针] 工具=${this.label} 时长=${Math.round(this.now() - this.started)}ms` +
        ` 事件=${this.events}(raw=${this.raw} mouse=${this.mouse}) 重绘=${this.redraws}` +
        ` 丢帧率=${Math.round((1 - this.redraws / this.events) * 100)}%` +
        ` 事件间隔均值=${f2(mean(this.gaps))}ms 最大=${f2(this.gaps.max)}ms` +
        ` 移动间隔均值=${f2(moveMean)}ms 最大=${f2(this.moveGaps.max)}ms` +
        ` 事件频率≈${moveMean > 0 ? (1000 / moveMean).toFixed(1) : '0'}Hz` +
        ` updateTempNode 均值=${f2(mean(this.reshape))}ms 峰值=${f2(this.reshape.max)}ms 总计=${this.reshape.sum.toFixed(1)}ms` +
        ` 细分均值: batchDraw ${f2(mean(this.redraw))}ms 峰值=${f2(this.redraw.max)}ms` +
        ` dragBorder ${f2(mean(this.outline))}ms 峰值=${f2(this.outline.max)}ms`,
    ];
    if (this.residual.n) {
      parts.push(
        `坐标残差(物理px) 均值=${f2(mean(this.residual))} 峰值=${f2(this.residual.max)} 样本=${this.residual.n}` +
          ` DPR=${[...this.dprs].join(',')}\n坐标采样: ${this.samples.join('; ')}`,
      );
    }
    if (this.lag.n) {
      const shown = this.present.n ? ` 呈现延迟均值=${f2(mean(this.present))} 峰值=${f2(this.present.max)}` : '';
      parts.push(`输入延迟(ms) 均值=${f2(mean(this.lag))} 峰值=${f2(this.lag.max)}${shown}`);
    }
    if (this.longGaps.length) parts.push(`长间隔(>50ms)检测 ${this.longGaps.join(' ')}`);
    const s = this.snapshot;
    parts.push(
      `previewLayer快照 逻辑=${s.width}x${s.height} 物理=${Math.round(s.width * s.pixelRatio)}x${Math.round(s.height * s.pixelRatio)}` +
        ` pixelRatio=${f2(s.pixelRatio)} hitCanvas=${s.hitWidth}x${s.hitHeight}`,
    );
    return parts.join(' | ');
  }
}
