// The recording controls' rules that need no page: texts of times, sizes and names, the
// rename check, where the bars go, and the audio device choice.
import type { AudioDevice, CaptureTab } from '../../shared/store/annotator-store';
import { monitorFor } from '../../shared/annotation/bar-layout';
import type { MonitorBox, Rect } from '../selection/rect-rules';

export const QUALITIES = ['sd', 'hd', 'uhd', '4k'] as const;
export const FORMATS = ['mp4', 'webm'] as const;
export const VIDEO_FPS = [30, 60] as const;
export const GIF_FPS = [10, 15, 20, 25] as const;
export type Quality = (typeof QUALITIES)[number];
export type VideoFormat = (typeof FORMATS)[number];

const TABS: readonly CaptureTab[] = ['shot', 'rec', 'gif', 'long', 'qrcode'];

const validTab = (v: string | null): v is CaptureTab => TABS.includes(v as CaptureTab);
// A remembered "gif" opens the video tab: the GIF rate is not remembered, the toggle is one click.
export function restoredTab(stored: string | null): CaptureTab {
  if (stored === 'gif') return 'rec';
  return validTab(stored) ? stored : 'shot';
}

export const validQuality = (v: string | null): v is Quality => QUALITIES.includes(v as Quality);
export const validFormat = (v: string | null): v is VideoFormat => FORMATS.includes(v as VideoFormat);
export function validVideoFps(v: string | null): 30 | 60 | null {
  if (v === null || !/^\s*[+-]?\d+/.test(v)) return null;
  const n = parseInt(v, 10);
  return n === 30 || n === 60 ? n : null;
}

const two = (n: number) => String(n).padStart(2, '0');

// "HH:MM:SS" with hours not limited.
export function timerText(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

// "--", "1:05" or "1:02:05".
export function durationText(ms: number): string {
  if (!(ms > 0)) return '--';
  const s = Math.round(ms / 1000);
  const h = Math.floor(s / 3600);
  const m = Math.floor(s / 60) % 60;
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${m}:${two(s % 60)}`;
}

export function sizeText(bytes: number): string {
  if (!(bytes > 0)) return '--';
  if (bytes < 1024) return `${bytes} B`;
  const kb = bytes / 1024;
  if (kb < 1024) return `${Math.round(kb)} KB`;
  const mb = kb / 1024;
  if (mb < 1024) return `${mb.toFixed(1)} MB`;
  return `${(mb / 1024).toFixed(2)} GB`;
}

export const resolutionText = (w: number, h: number) => (w > 0 && h > 0 ? `${w}×${h}` : '--');
export const fpsText = (fps: number) => (fps > 0 ? `${Math.round(fps)} fps` : '--');

export function extensionOf(path: string): 'gif' | 'webm' | 'mp4' {
  const p = path.toLowerCase();
  if (p.endsWith('.gif')) return 'gif';
  if (p.endsWith('.webm')) return 'webm';
  return 'mp4';
}

const lastSeparator = (path: string) => Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
export const fileNameOf = (path: string) => path.slice(lastSeparator(path) + 1);
export const folderOf = (path: string) => (lastSeparator(path) > 0 ? path.slice(0, lastSeparator(path)) : path);
export function stemOf(path: string): string {
  const name = fileNameOf(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

export type RenameCheck = { kind: 'restore' } | { kind: 'same' } | { kind: 'illegal' } | { kind: 'send'; stem: string };

// What a blur of the name editor does with its text.
export function checkRename(text: string, currentStem: string): RenameCheck {
  const stem = text.trim();
  if (!stem) return { kind: 'restore' };
  if (stem === currentStem) return { kind: 'same' };
  // eslint-disable-next-line no-control-regex
  if (/[\\/:*?"<>|\u0000-\u001f]/.test(stem) || /[. ]$/.test(stem)) return { kind: 'illegal' };
  return { kind: 'send', stem };
}

// The name a save dialog proposes when the path has none: "Vantrix_yyyyMMdd_HHmmss.ext".
export function defaultSaveName(now: Date, ext: string): string {
  const d = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}`;
  const t = `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  return `Vantrix_${d}_${t}.${ext}`;
}

// Whether the user gave the file a name of their own rather than the proposed pattern.
export function customizedName(path: string, ext: string): boolean {
  const escaped = ext.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return !new RegExp(`^Vantrix_\\d{8}_\\d{6}\\.${escaped}$`, 'i').test(fileNameOf(path));
}

export const saveFilterName = (ext: string) => (ext === 'gif' ? 'GIF 动图' : `${ext.toUpperCase()} 视频`);

const MARGIN = 4;
export function clampInto(pos: { left: number; top: number }, size: { w: number; h: number }, box: MonitorBox) {
  const left = Math.max(box.left + MARGIN, Math.min(pos.left, box.left + box.width - MARGIN - size.w));
  const top = Math.max(box.top + MARGIN, Math.min(pos.top, box.top + box.height - MARGIN - size.h));
  return { left, top };
}

export const CONFIG_BAR_H = 48;
const CONFIG_GAP = 8;
export const configBarWidth = (tab: CaptureTab) => (tab === 'gif' ? 440 : 500);

// Right-aligned under the region; above it when it would leave the monitor; kept inside it.
export function configBarPos(region: Rect, size: { w: number; h: number }, monitors: readonly MonitorBox[], win: MonitorBox) {
  const corner = { x: region.x + region.w, y: region.y + region.h };
  const box = monitorFor(corner.x, corner.y, monitors, win);
  let top = region.y + region.h + CONFIG_GAP;
  if (top + size.h > box.top + box.height - MARGIN) top = region.y - size.h - CONFIG_GAP;
  return clampInto({ left: region.x + region.w - size.w, top }, size, box);
}

export const REC_BAR_DEFAULT = { w: 360, h: 56 };

// The running bar: centred near the top of the monitor, but outside the recorded region
// when the monitor has room above or below it, so the bar never shows in the recording.
export function recBarPos(region: Rect | null, size: { w: number; h: number }, monitor: MonitorBox) {
  const left = monitor.left + (monitor.width - size.w) / 2;
  let top = monitor.top + 8;
  if (region) {
    const overlaps = (t: number) => t < region.y + region.h + 4 && t + size.h > region.y - 4;
    if (overlaps(top)) {
      const above = region.y - 4 - size.h - 8;
      const below = region.y + region.h + 4 + 8;
      if (above >= monitor.top + MARGIN) top = above;
      else if (below + size.h <= monitor.top + monitor.height - MARGIN) top = below;
    }
  }
  return clampInto({ left, top }, size, monitor);
}

// The bar's rectangle widened by 14 px on each side; without a rendered bar, where it would be.
// How far around the bar it takes the mouse (its shadow included).
export const REC_BAR_HIT_MARGIN = 14;

// The bar itself within its hit rectangle: all a screen without a compositor shows of the
// overlay there, as the see-through margin would show the window's plain background.
export function recBarShownRect(hit: Rect): Rect {
  const m = REC_BAR_HIT_MARGIN;
  return { x: hit.x + m, y: hit.y + m, w: Math.max(0, hit.w - 2 * m), h: Math.max(0, hit.h - 2 * m) };
}

export function recBarHitRect(bar: Rect | null, region: Rect | null, win: { width: number; height: number }): Rect {
  let r = bar;
  if (!r) {
    const { w, h } = REC_BAR_DEFAULT;
    const cx = region ? region.x + region.w / 2 : win.width / 2;
    const top = region && region.y > 56 ? region.y - 52 : 8;
    r = { x: cx - w / 2, y: top, w, h };
  }
  const m = REC_BAR_HIT_MARGIN;
  return { x: r.x - m, y: r.y - m, w: r.w + 2 * m, h: r.h + 2 * m };
}

export interface DeviceChoice { id: string | null; followDefault: boolean }

// The choice after a new device list: the default (first marked, else first) when following
// it or when the chosen device went away.
export function chooseDevice(list: readonly AudioDevice[], current: DeviceChoice): DeviceChoice {
  if (!list.length) return { id: null, followDefault: current.followDefault };
  const def = list.find((d) => d.is_default) ?? list[0];
  if (current.followDefault || !list.some((d) => d.id === current.id)) return { id: def.id, followDefault: true };
  return current;
}
