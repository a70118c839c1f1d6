// What every pane of the settings page shares: the page state, the native call, the texts,
// the toasts, and the two ways a control saves (rolling back on failure, or keeping the value).
import { inject, provide, type InjectionKey } from 'vue';

import type { CommandInvocation } from '../shared/bridge';
import { errorText, type CommandCall } from '../shared/command';
import type { Translate } from '../shared/i18n/catalog';
import type { SettingsState } from './settings-model';

export interface Toasts {
  success(text: string, duration?: number): void;
  info(text: string, duration?: number): void;
  warning(text: string, duration?: number): void;
  error(text: string, duration?: number): void;
}

export interface SettingsContext {
  state: SettingsState;
  call: CommandCall;
  t: Translate;
  toast: Toasts;
  // "settings_changed" for the usage statistics; its failure is ignored.
  track(key: string, value: unknown): void;
  // Shows the new value at once and calls the command; on failure restores the old value
  // and shows "settings.msg.setFail". Answers whether it saved.
  change<K extends keyof SettingsState>(
    key: K,
    value: SettingsState[K],
    ...invocation: CommandInvocation
  ): Promise<boolean>;
}

const KEY: InjectionKey<SettingsContext> = Symbol('vantrix.settings');

// The changes of one setting that are under way: a refused one puts back the value last
// stored, and only when no later change of the same setting has been made since.
interface InFlight {
  stored: unknown;
  latest: number;
  count: number;
}

export function createSettingsContext(state: SettingsState, call: CommandCall, t: Translate, toast: Toasts): SettingsContext {
  const inFlight = new Map<keyof SettingsState, InFlight>();
  return {
    state,
    call,
    t,
    toast,
    track(key, value) {
      call('track_event_cmd', { name: 'settings_changed', props: { key, value } }).catch(() => {});
    },
    async change(key, value, ...invocation) {
      const f = inFlight.get(key) ?? { stored: state[key], latest: 0, count: 0 };
      if (f.count === 0) f.stored = state[key];
      f.count += 1;
      const me = ++f.latest;
      inFlight.set(key, f);
      state[key] = value;
      try {
        await call(...invocation);
        f.stored = value;
        return true;
      } catch (err) {
        if (f.latest === me) state[key] = f.stored as typeof value;
        toast.error(t('settings.msg.setFail', { msg: errorText(err) }));
        return false;
      } finally {
        f.count -= 1;
      }
    },
  };
}

export function provideSettings(ctx: SettingsContext): void {
  provide(KEY, ctx);
}

export function useSettings(): SettingsContext {
  const ctx = inject(KEY);
  if (!ctx) throw new Error('settings context missing');
  return ctx;
}
