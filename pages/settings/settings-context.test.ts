import { describe, expect, it } from 'vitest';

import { createSettingsContext } from './settings-context';
import { createSettingsState } from './settings-model';

// Two quick changes of one switch, the second made before the first is answered: the switch
// ends showing what the settings file holds.
describe('a setting changed twice before the first answer', () => {
  it.each([
    { name: 'both refused', refuse: [true, true], stored: true },
    { name: 'the first stored, the second refused', refuse: [false, true], stored: false },
    { name: 'the first refused, the second stored', refuse: [true, false], stored: true },
  ])('$name', async ({ refuse, stored }) => {
    const state = createSettingsState();
    state.shortcutHints = true;
    let n = 0;
    const call = (async () => {
      const mine = n++;
      await Promise.resolve();
      if (refuse[mine]) throw new Error('写入 settings.json 失败: Read-only file system');
      return null;
    }) as never;
    const errors: string[] = [];
    const ctx = createSettingsContext(state, call, (k) => k, { success() {}, info() {}, warning() {}, error: (m: string) => errors.push(m) });
    const first = ctx.change('shortcutHints', false, 'set_shortcut_hints', { enabled: false });
    const second = ctx.change('shortcutHints', true, 'set_shortcut_hints', { enabled: true });
    await Promise.all([first, second]);
    expect(state.shortcutHints).toBe(stored);
    expect(errors.length).toBe(refuse.filter(Boolean).length);
  });
});
