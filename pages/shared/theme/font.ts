// The page UI font: the stored family and size become two root variables.
import { nativeCall, type CommandCall } from '../command';

export const DEFAULT_UI_FONT_FAMILY = 'Microsoft YaHei';
export const DEFAULT_UI_FONT_SIZE = 14;
export const UI_FONT_SIZES: readonly number[] = [12, 13, 14, 15, 16, 18, 20];

export interface UiFontChoice {
  key: string; // message settings.general.fonts.<key>
  label: string; // shown when the message is empty
  value: string;
}

export const UI_FONT_FAMILIES: readonly UiFontChoice[] = [
  { key: 'msyh', label: '微软雅黑', value: 'Microsoft YaHei' },
  { key: 'pingfang', label: '苹方 / 系统黑体', value: 'PingFang SC' },
  { key: 'sourceHan', label: '思源黑体', value: 'Source Han Sans SC' },
  { key: 'msyhUi', label: '微软雅黑 UI', value: 'Microsoft YaHei UI' },
  { key: 'simsun', label: '宋体', value: 'SimSun' },
  { key: 'simhei', label: '黑体', value: 'SimHei' },
  { key: 'segoe', label: 'Segoe UI', value: 'Segoe UI' },
  { key: 'system', label: '系统默认', value: 'system-ui' },
];

export function uiFontLabel(choice: UiFontChoice, t: (key: string) => string): string {
  return t(`settings.general.fonts.${choice.key}`) || choice.label;
}

export function uiFontFamilyCss(family: unknown): string {
  const name = String(family ?? '').trim() || DEFAULT_UI_FONT_FAMILY;
  if (name === 'system-ui') return 'system-ui, "Microsoft YaHei", "Segoe UI", sans-serif';
  // Quoted as a CSS string, so a quote or backslash in a name cannot end it early.
  const quoted = name.replace(/[\\"]/g, (c) => `\\${c}`);
  return `"${quoted}", "Microsoft YaHei", "Segoe UI", system-ui, sans-serif`;
}

export function clampUiFontSize(size: unknown): number {
  const n = Number(size);
  if (Number.isNaN(n) || n === 0) return DEFAULT_UI_FONT_SIZE;
  return Math.min(24, Math.max(10, Math.round(n)));
}

export function applyUiFont(family?: unknown, size?: unknown): void {
  if (typeof document === 'undefined') return;
  const style = document.documentElement.style;
  style.setProperty('--ui-font-family', uiFontFamilyCss(family));
  style.setProperty('--ui-font-size', `${clampUiFontSize(size)}px`);
}

// Never fails: without the settings the defaults apply.
export async function loadUiFont(call: CommandCall = nativeCall): Promise<void> {
  try {
    const s = await call<{ ui_font_family?: unknown; ui_font_size?: unknown } | null>('get_settings');
    const family = typeof s?.ui_font_family === 'string' && s.ui_font_family !== '' ? s.ui_font_family : DEFAULT_UI_FONT_FAMILY;
    const size = s?.ui_font_size ? s.ui_font_size : DEFAULT_UI_FONT_SIZE;
    applyUiFont(family, size);
  } catch {
    applyUiFont(DEFAULT_UI_FONT_FAMILY, DEFAULT_UI_FONT_SIZE);
  }
}
