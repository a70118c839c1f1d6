// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';

import { fakeNative } from '../testing/fake-native';
import { applyUiFont, clampUiFontSize, loadUiFont, uiFontFamilyCss } from './font';

const rootVar = (name: string) => document.documentElement.style.getPropertyValue(name);

describe('clampUiFontSize', () => {
  it.each([
    [13, 13], [0, 14], [NaN, 14], ['abc', 14], [undefined, 14], [null, 14], ['', 14],
    [9.6, 10], [9.4, 10], [12.5, 13], [99, 24], [-5, 10], ['16', 16], [Infinity, 24],
  ] as const)('%s → %s', (input, px) => {
    expect(clampUiFontSize(input)).toBe(px);
  });
});

describe('uiFontFamilyCss', () => {
  it('puts the chosen family before the fallbacks', () => {
    expect(uiFontFamilyCss('  Noto Sans ')).toBe('"Noto Sans", "Microsoft YaHei", "Segoe UI", system-ui, sans-serif');
    expect(uiFontFamilyCss('system-ui')).toBe('system-ui, "Microsoft YaHei", "Segoe UI", sans-serif');
    expect(uiFontFamilyCss('')).toBe('"Microsoft YaHei", "Microsoft YaHei", "Segoe UI", system-ui, sans-serif');
  });
  it('keeps a quote inside the name from ending the CSS string', () => {
    expect(uiFontFamilyCss('a"b\\c')).toBe('"a\\"b\\\\c", "Microsoft YaHei", "Segoe UI", system-ui, sans-serif');
  });
});

describe('applying the font', () => {
  it('writes the two root variables', () => {
    applyUiFont('system-ui', 13);
    expect(rootVar('--ui-font-size')).toBe('13px');
    expect(rootVar('--ui-font-family')).toContain('system-ui');
    applyUiFont();
    expect(rootVar('--ui-font-size')).toBe('14px');
    expect(rootVar('--ui-font-family').startsWith('"Microsoft YaHei"')).toBe(true);
  });

  it('loads the stored font, and the defaults when the settings cannot be read', async () => {
    await loadUiFont(fakeNative({ get_settings: () => ({ ui_font_family: 'Segoe UI', ui_font_size: 18 }) }).call);
    expect(rootVar('--ui-font-size')).toBe('18px');
    expect(rootVar('--ui-font-family').startsWith('"Segoe UI"')).toBe(true);
    await loadUiFont(fakeNative({ get_settings: () => ({ ui_font_family: '', ui_font_size: 0 }) }).call);
    expect(rootVar('--ui-font-size')).toBe('14px');
    await loadUiFont(fakeNative({ get_settings: () => ({ ui_font_size: 20 }) }).call);
    await loadUiFont(fakeNative({}).call);
    expect(rootVar('--ui-font-size')).toBe('14px');
    expect(rootVar('--ui-font-family').startsWith('"Microsoft YaHei"')).toBe(true);
  });
});
