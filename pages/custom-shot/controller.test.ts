import { describe, expect, it, vi } from 'vitest';

import type { CommandCall } from '../shared/command';
import { CustomShotController } from './controller';

function harness(answers: Record<string, (args: unknown) => unknown> = {}) {
  const calls: Array<[string, unknown]> = [];
  const call = (async (name: string, args?: unknown) => {
    calls.push([name, args]);
    const a = answers[name];
    return a ? a(args) : null;
  }) as unknown as CommandCall;
  const c = new CustomShotController(call, (f) => f());
  return { c, calls };
}

describe('custom-shot page', () => {
  it('loads bounds, then preferences, then reports ready', async () => {
    const { c, calls } = harness({
      custom_shot_screen_bounds: () => ({ origin_x: -1920, origin_y: 0, width: 3840, height: 1080, monitor: [-1920, 0, 1920, 1080] }),
      get_custom_shot_prefs: () => ({ size_on: true, w: 800, h: 600, delay_on: true, delay_sec: 1.5 }),
    });
    await c.load();
    expect(calls.map((x) => x[0])).toEqual(['custom_shot_screen_bounds', 'get_custom_shot_prefs', 'custom_shot_ready']);
    expect(c.bounds.monitor).toEqual([-1920, 0, 1920, 1080]);
    expect([c.state.w, c.state.h, c.state.delay]).toEqual([800, 600, 1.5]);
  });

  it('failed loads keep the defaults and still report ready', async () => {
    const fail = () => { throw new Error('x'); };
    const { c, calls } = harness({ custom_shot_screen_bounds: fail, get_custom_shot_prefs: fail });
    await c.load();
    expect(calls.at(-1)?.[0]).toBe('custom_shot_ready');
    expect(c.state.w).toBe(1920);
  });

  it('capture sends one request and nothing without size or delay', async () => {
    const { c, calls } = harness();
    await Promise.all([c.capture(), c.capture()]);
    expect(calls.filter((x) => x[0] === 'custom_shot_capture')).toHaveLength(1);
    expect((calls[0][1] as { prefs: Record<string, unknown> }).prefs.w).toBe(1920);
    c.focused();
    c.state.sizeOn = false;
    await c.capture();
    expect(calls.filter((x) => x[0] === 'custom_shot_capture')).toHaveLength(1);
  });

  it('a failed capture clears busy so the user can try again', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { c } = harness({ custom_shot_capture: () => { throw new Error('refused'); } });
    await c.capture();
    expect(c.busy).toBe(false);
    expect(err).toHaveBeenCalledWith('自定义截图失败', expect.anything());
    err.mockRestore();
  });

  it('saving a size stores the whole record; a failure restores the list', async () => {
    const err = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let fail = false;
    const { c, calls } = harness({ set_custom_shot_prefs: () => { if (fail) throw new Error('disk'); return null; } });
    c.state.w = 1000;
    await c.addPreset();
    expect(c.state.presets).toEqual([{ w: 1000, h: 1080 }]);
    expect((calls.at(-1)?.[1] as { prefs: { custom_presets: unknown } }).prefs.custom_presets).toEqual([{ w: 1000, h: 1080 }]);
    await c.addPreset();  // already saved: nothing
    expect(calls).toHaveLength(1);
    fail = true;
    await c.deletePreset('1000x1080');
    expect(c.state.presets).toEqual([{ w: 1000, h: 1080 }]);
    expect(err).toHaveBeenCalledWith('保存自定义截图预设失败', expect.anything());
    err.mockRestore();
  });
});
