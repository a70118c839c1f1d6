// @vitest-environment happy-dom
// The manual proxy's text boxes in the mounted pane: what the user types stays in the box and
// is stored when the box is left.
import { NMessageProvider } from 'naive-ui';
import { describe, expect, it } from 'vitest';
import { createApp, defineComponent, h, nextTick } from 'vue';

import { createSettingsContext, provideSettings } from './settings-context';
import { createSettingsState } from './settings-model';
import UpdatePane from './UpdatePane.vue';

const flush = () => new Promise((r) => setTimeout(r, 0));

async function mountPane(calls: Array<[string, unknown]>) {
  let config = {
    check_on_startup: true, interval_enabled: true, interval_hours: 24, include_beta: false, auto_download: true,
    silent_install: true, last_check: 0, proxy_type: 'manual', proxy_host: '', proxy_port: 0,
    proxy_needs_auth: true, proxy_user: '', proxy_has_pass: false,
  };
  const call = (async (cmd: string, args?: Record<string, unknown>) => {
    calls.push([cmd, args]);
    if (cmd === 'get_update_config') return { ...config };
    if (cmd === 'set_update_config') {
      if (typeof args?.proxyHost === 'string') config = { ...config, proxy_host: args.proxyHost };
      if (typeof args?.proxyUser === 'string') config = { ...config, proxy_user: args.proxyUser };
      return null;
    }
    if (cmd === 'get_update_state') return { phase: 'idle' };
    if (cmd === 'get_distribution_kind') return 'tarball';
    return null;
  }) as never;
  const Host = defineComponent({
    setup() {
      provideSettings(createSettingsContext(createSettingsState(), call, (k) => k, { success() {}, info() {}, warning() {}, error() {} }));
      return () => h(UpdatePane);
    },
  });
  document.body.innerHTML = '<div id="app"></div>';
  const app = createApp({ render: () => h(NMessageProvider, null, { default: () => h(Host) }) });
  app.mount('#app');
  await flush();
  await flush();
  await nextTick();
  return app;
}

describe('update pane, manual proxy', () => {
  it.each([
    { box: 'update-proxy-host', typed: 'proxy.example', key: 'proxyHost' },
    { box: 'update-proxy-user', typed: 'alice', key: 'proxyUser' },
  ])('keeps what is typed in $box and stores it when the box is left', async ({ box, typed, key }) => {
    const calls: Array<[string, unknown]> = [];
    const app = await mountPane(calls);
    const input = document.querySelector(`[data-testid="${box}"] input`) as HTMLInputElement;
    expect(input).toBeTruthy();
    input.dispatchEvent(new Event('focus'));
    input.value = typed;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await nextTick();
    await flush();
    expect(input.value).toBe(typed);
    input.dispatchEvent(new Event('change', { bubbles: true }));
    input.dispatchEvent(new Event('blur'));
    await flush();
    await flush();
    const sets = calls.filter(([c]) => c === 'set_update_config').map(([, a]) => a as Record<string, unknown>);
    expect(sets.map((a) => a[key])).toEqual([typed]);
    expect(input.value).toBe(typed);
    app.unmount();
  });
});
