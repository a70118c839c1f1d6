import { beforeEach, describe, expect, it } from 'vitest';

import { fakeNative, type FakeNative } from '../shared/testing/fake-native';
import { applyProgress, applyState, checkTimeText, createUpdateState, extraError, loadUpdate, packageManaged, percent, updateActions, type UpdatePaneState } from './update-pane';

const INFO = { has_update: true, latest_version: '7.6.0', release_notes: '<b>x</b>', severity: 'security' };
const CONFIG = { check_on_startup: true, interval_enabled: true, interval_hours: 24, include_beta: false, auto_download: true,
  silent_install: true, last_check: 0, proxy_type: 'system', proxy_host: '', proxy_port: 0, proxy_needs_auth: false,
  proxy_user: '', proxy_has_pass: true };

describe('update pane', () => {
  let native: FakeNative;
  let s: UpdatePaneState;

  beforeEach(() => {
    s = createUpdateState();
    native = fakeNative({
      get_update_state: () => ({ phase: 'ready', info: INFO, received: 10, total: 10, local_path: '/p', error: '' }),
      get_update_config: () => CONFIG,
      get_distribution_kind: () => 'portable',
      set_update_config: () => null,
      apply_update: () => {
        throw new Error('更新校验和缺少签名，已拒绝安装');
      },
    });
  });

  it('loads the state, the preferences and the kind', async () => {
    await loadUpdate(s, native.call);
    expect(s.phase).toBe('ready');
    expect(s.info?.latest_version).toBe('7.6.0');
    expect(s.config?.proxy_has_pass).toBe(true);
    expect(packageManaged(s)).toBe(false);
  });

  it('follows events; a missing or unknown phase is idle', () => {
    applyState(s, { phase: 'downloading', info: INFO, received: 50, total: 200 });
    expect(percent(s)).toBe(25);
    applyProgress(s, { received: 199, total: 200, speed_bytes_per_sec: 1.5, eta_seconds: 1 });
    expect(percent(s)).toBe(99);
    expect(s.speed).toBe(1.5);
    applyState(s, { info: null });
    expect(s.phase).toBe('idle');
    applyState(s, { phase: 'exploded' });
    expect(s.phase).toBe('idle');
    applyState(s, null);
    expect(s.total).toBe(0);
    expect(percent(s)).toBe(0);
  });

  it('shows a refused install as the native text, and a failed check once', async () => {
    const act = updateActions(s, native.call);
    expect(await act.install()).toBe(false);
    expect(extraError(s)).toBe('更新校验和缺少签名，已拒绝安装');
    native.answers.check_update = () => {
      throw new Error('更新源未配置');
    };
    native.answers.get_update_config = () => ({ ...CONFIG, last_check: 1700000000 });
    expect(await act.check()).toBe(false);
    applyState(s, { phase: 'failed', error: '更新源未配置' });
    expect(extraError(s)).toBe('');  // the status line says it
    expect(s.config?.last_check).toBe(1700000000);
  });

  it('sends only the preference that changed and shows what was stored', async () => {
    const act = updateActions(s, native.call);
    expect(await act.setConfig({ intervalHours: 0, proxyPass: undefined })).toBe(true);
    expect(native.commands('set_update_config')).toEqual([{ intervalHours: 0 }]);
    expect(s.config?.interval_hours).toBe(24);
  });

  it('tells a Debian package apart', async () => {
    native.answers.get_distribution_kind = () => 'deb';
    await loadUpdate(s, native.call);
    expect(packageManaged(s)).toBe(true);
  });
});

describe('the time of the last check', () => {
  // Noon UTC, so that the day is the same in every time zone the tests may run in.
  const noon = Date.UTC(2026, 11, 28, 12) / 1000;
  it.each([
    ['ru', '28.12.2026'],
    ['de', '28.12.2026'],
    ['en', '12/28/2026'],
    ['ja', '2026/12/28'],
  ])('is written in the %s form', (language, day) => expect(checkTimeText(noon, language)).toContain(day));
});
