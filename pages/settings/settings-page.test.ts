// @vitest-environment happy-dom
// The whole settings page mounted, every pane built at once as in the window: what one pane
// leaves behind must not act on another.
import { NDialogProvider, NMessageProvider } from 'naive-ui';
import { afterEach, describe, expect, it } from 'vitest';
import { createApp, h, nextTick, type App } from 'vue';

import { setLocale } from '../shared/i18n/catalog';
import { fakeNative } from '../shared/testing/fake-native';
import Inner from './Inner.vue';

const flush = () => new Promise((r) => setTimeout(r, 0));

// Every command answers null except the few the first load reads; all are recorded.
function mountPage(): { app: App; calls: Array<{ cmd: string; args: Record<string, unknown> }> } {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  const call = (async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push({ cmd, args });
    if (cmd === 'get_settings') return { capture_shortcut: 'F1' };
    if (cmd === 'get_shortcut_status') return { capture: 'ok' };
    return null;
  }) as never;
  // The window operations (title, opening links) go to the fake's transport.
  fakeNative().install();
  setLocale('en');
  document.body.innerHTML = '<div id="app"></div>';
  const app = createApp({
    render: () => h(NDialogProvider, null, { default: () => h(NMessageProvider, null, { default: () => h(Inner, { call }) }) }),
  });
  app.mount('#app');
  return { app, calls };
}

async function settle(): Promise<void> {
  for (let i = 0; i < 4; i += 1) await flush();
  await nextTick();
}

const click = (sel: string) => {
  const el = document.querySelector(sel) as HTMLElement | null;
  expect(el, sel).toBeTruthy();
  el!.click();
};

function pressKey(code: string, key: string): void {
  window.dispatchEvent(new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true }));
}

const setterCalls = (calls: Array<{ cmd: string }>) => calls.filter((c) => /^set_.*(shortcut|hotkey)$/.test(c.cmd));

let mounted: App | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  // Back to the document's own answer.
  delete (document as { visibilityState?: unknown }).visibilityState;
});

describe('settings page', () => {
  // The page mounted, its Hotkeys pane shown and the capture entry recording; the commands
  // the page sends from then on.
  async function startRecording(): Promise<Array<{ cmd: string; args: Record<string, unknown> }>> {
    const { app, calls } = mountPage();
    mounted = app;
    await settle();
    click('[data-pane=hotkey]');
    await settle();
    click('[data-row=capture] [data-testid=hotkey-entry]');
    await nextTick();
    return calls;
  }

  // WebKit joins every radio without a name into one group, so the arrow keys in one row
  // changed the next row's setting; each row's choice must be a group of its own.
  it('gives every radio choice a name, one per row', async () => {
    const { app } = mountPage();
    mounted = app;
    await settle();
    const radios = [...document.querySelectorAll<HTMLInputElement>('input[type=radio]')];
    const groupOf = (r: HTMLInputElement) => r.closest('.n-radio-group')?.getAttribute('data-testid') ?? '';
    // The General pane's tray icon and start at log-on, and the Capture pane's done mode.
    expect([...new Set(radios.map(groupOf))].sort()).toEqual(['done-mode', 'launch-mode', 'tray-icon']);
    expect(radios.filter((r) => !r.name).map(groupOf)).toEqual([]);
    // Radios share a name exactly when they share a row.
    for (const a of radios) {
      for (const b of radios) expect(a.name === b.name, `${groupOf(a)} ${a.value} / ${groupOf(b)} ${b.value}`).toBe(groupOf(a) === groupOf(b));
    }
  });

  // A recording left running in the hidden pane took the next key typed anywhere in the
  // window (a letter in the feedback box) as a global hot key.
  it.each([
    {
      how: 'switching to another pane',
      leave: () => click('[data-pane=about]'),
    },
    {
      how: 'the window being hidden',
      leave: () => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      },
    },
  ])('ends a hot-key recording on $how: the next key sets nothing', async ({ leave }) => {
    const calls = await startRecording();
    expect(document.querySelector('[data-row=capture] [data-testid=hotkey-entry]')?.textContent).toContain('Press a key');
    leave();
    await nextTick();
    pressKey('KeyH', 'h');
    await settle();
    expect(setterCalls(calls)).toEqual([]);
    expect(document.querySelector('[data-row=capture] [data-testid=hotkey-entry]')?.textContent?.trim()).toBe('F1');
  });

  it('keeps recording while its pane is shown', async () => {
    const calls = await startRecording();
    pressKey('F5', 'F5');
    await settle();
    expect(setterCalls(calls)).toEqual([{ cmd: 'set_capture_shortcut', args: { shortcut: 'F5' } }]);
  });
});
