// @vitest-environment happy-dom
// The Output pane mounted: its preview is the name a save writes, a folder change says
// "updated" only once stored, and the stored template is read again when the window comes
// to the front (a save elsewhere may have changed its extension).
import { NDialogProvider, NMessageProvider } from 'naive-ui';
import { describe, expect, it, vi } from 'vitest';
import { createApp, defineComponent, h, nextTick } from 'vue';

vi.mock('../shared/bridge', () => ({ op: async () => '/home/u/NewShots' }));

import OutputPane from './OutputPane.vue';
import { createSettingsContext, provideSettings } from './settings-context';
import { createSettingsState, fillSaveConfig } from './settings-model';

const flush = () => new Promise((r) => setTimeout(r, 0));

async function mountPane(config: Record<string, unknown>, failSet = false) {
  const toasts: string[] = [];
  const call = (async (cmd: string) => {
    if (cmd === 'get_save_config') return { ...config };
    if (cmd === 'set_save_config' && failSet) throw new Error('写入 settings.json 失败: Permission denied');
    return null;
  }) as never;
  const state = createSettingsState();
  fillSaveConfig(state, config as never);
  const say = (kind: string) => (text: string) => { toasts.push(`${kind} ${text}`); };
  const Host = defineComponent({
    setup() {
      provideSettings(createSettingsContext(state, call, (k) => k,
        { success: say('success'), info: say('info'), warning: say('warning'), error: say('error') }));
      return () => h(OutputPane);
    },
  });
  document.body.innerHTML = '<div id="app"></div>';
  const app = createApp({ render: () => h(NMessageProvider, null, { default: () => h(NDialogProvider, null, { default: () => h(Host) }) }) });
  app.mount('#app');
  await flush();
  await nextTick();
  return { app, toasts, state };
}

const base = { quality: -1, remember_ext: true, quick_notify: true, quick_dir: '/home/u/Pictures', auto_dir: '/home/u/Pictures', auto_enabled: false };
const previews = () => [...document.querySelectorAll('.path')].map((e) => e.textContent);

describe('output pane', () => {
  it('previews the name a save writes', async () => {
    const { app } = await mountPane({ ...base, name_template: 'shot.gif' });
    expect(previews()[0]).toBe('shot.png');
    app.unmount();
  });

  it.each([
    { failSet: false, want: ['success settings.msg.dirUpdated'] },
    { failSet: true, want: ['error settings.msg.saveOutputFail'] },
  ])('says the folder is updated only once it is stored (failing $failSet)', async ({ failSet, want }) => {
    const { app, toasts } = await mountPane({ ...base, name_template: 'a.png' }, failSet);
    (document.querySelector('[data-testid="change-quick-dir"]') as HTMLElement | null)?.click();
    await flush();
    await flush();
    expect(toasts).toEqual(want);
    app.unmount();
  });

  it('reads the stored template again when the window comes to the front', async () => {
    const config = { ...base, name_template: 'shot_$HH$.png' };
    const { app, state } = await mountPane(config);
    config.name_template = 'shot_$HH$.jpg';
    window.dispatchEvent(new Event('focus'));
    await flush();
    expect(state.nameTemplate).toBe('shot_$HH$.jpg');
    app.unmount();
  });
});
