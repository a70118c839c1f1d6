// The presentation pane in Chromium: every control sends the whole preset, a failed change
// flips its control back with the native error shown, a switch the desktop lacks reads off
// with a hint, and the hot key's "demo-changed" moves the pane. Screenshots go to
// VANTRIX_SCREENSHOT_DIR (or a temporary folder).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';

import { screenshotDir, sharedHarness } from './harness';

const shots = screenshotDir('presentation');

const SUPPORTS = { icons_hidden: true, theme: true, wallpaper: true, taskbar_autohide: false, new_virtual_desktop: true };

describe('presentation pane in Chromium', () => {
  const h = sharedHarness(shots);
  const presets = () => h.native.calls.filter((c) => c.cmd === 'desktop_set_preset').map((c) => c.args.preset);
  const isOn = (page: Page, id: string) =>
    page.locator(`[data-testid=${id}]`).evaluate((e) => e.classList.contains('n-switch--active'));
  const shoot = async (page: Page, name: string) =>
    writeFileSync(join(shots, `${name}.png`), await page.locator('[data-testid=pane-desktop]').screenshot());

  async function openPane(): Promise<Page> {
    h.native.calls.length = 0;
    h.native.answers.clear();
    h.native.settings = {
      ...h.native.settings,
      demo_on: false,
      desktop_preset: {
        icons_hidden: false, theme: 'light', wallpaper: true, taskbar_autohide: false,
        hide_taskbar_badges: true, new_virtual_desktop: true,
      },
    };
    h.native.answers.set('desktop_get_state', () => ({ icons_hidden: false, theme: 'light', has_baseline: false, supports: SUPPORTS }));
    h.native.answers.set('desktop_set_preset', () => null);
    h.native.answers.set('desktop_toggle_demo', () => null);
    h.native.answers.set('track_event_cmd', () => null);
    h.native.answers.set('get_about', () => ({ name: 'Vantrix', version: '0.1.0', channel: 'stable', build_time: '' }));
    const page = await h.open('settings.html', { viewport: { width: 900, height: 900 } });
    await page.click('[data-pane=desktop]');
    await page.waitForSelector('[data-testid=desktop-hint]');
    return page;
  }

  it('sends the whole preset from every control and shows a missing switch off with a hint', async () => {
    const page = await openPane();
    expect(await page.textContent('[data-testid=desktop-unsupported-autohide]')).toBe('This desktop has no setting for this');
    expect(await isOn(page, 'desktop-autohide')).toBe(false);
    expect(await page.locator('[data-testid=desktop-restore]').isDisabled()).toBe(true);
    await shoot(page, 'presentation-off');
    await page.click('[data-testid=desktop-iconsHidden]');
    await page.waitForFunction(() => document.querySelector('[data-testid=desktop-iconsHidden]')?.classList.contains('n-switch--active'));
    await page.click('[data-testid=desktop-theme-dark]');
    await page.waitForFunction(() => document.querySelector('[data-testid=desktop-theme-dark]')?.classList.contains('n-button--primary-type'));
    await page.click('[data-testid=desktop-wallpaper]');
    await page.click('[data-testid=desktop-newVirtualDesktop]');
    await expect.poll(() => presets().length).toBe(4);
    const preset = (icons_hidden: boolean, theme: string, wallpaper: boolean, new_virtual_desktop: boolean) =>
      ({ icons_hidden, theme, wallpaper, taskbar_autohide: false, hide_taskbar_badges: true, new_virtual_desktop });
    expect(presets()).toEqual([
      preset(true, 'light', true, true),
      preset(true, 'dark', true, true),
      preset(true, 'dark', false, true),
      preset(true, 'dark', false, false),
    ]);
    await shoot(page, 'presentation-preset');
  });

  it('flips a failed switch back and shows the native error', async () => {
    const page = await openPane();
    h.native.answers.set('desktop_set_preset', () => {
      throw new Error('设置项不可写: org.gnome.desktop.background show-desktop-icons');
    });
    await page.click('[data-testid=desktop-iconsHidden]');
    await page.waitForSelector('.n-message:has-text("Failed: 设置项不可写: org.gnome.desktop.background show-desktop-icons")');
    await expect.poll(() => isOn(page, 'desktop-iconsHidden')).toBe(false);
    await shoot(page, 'presentation-failed');
  });

  it('follows the hot key through "demo-changed": mode on, hint gone, Restore enabled', async () => {
    const page = await openPane();
    h.native.answers.set('desktop_get_state', () => ({ icons_hidden: true, theme: 'dark', has_baseline: true, supports: SUPPORTS }));
    await h.broadcast('demo-changed', {
      on: true,
      preset: { icons_hidden: true, theme: 'dark', wallpaper: true, taskbar_autohide: false, hide_taskbar_badges: true, new_virtual_desktop: true },
    });
    await page.waitForSelector('[data-testid=desktop-hint]', { state: 'detached' });
    expect(await isOn(page, 'desktop-mode')).toBe(true);
    expect(await isOn(page, 'desktop-iconsHidden')).toBe(true);
    await expect.poll(() => page.locator('[data-testid=desktop-restore]').isDisabled()).toBe(false);
    await shoot(page, 'presentation-on');
  });
});
