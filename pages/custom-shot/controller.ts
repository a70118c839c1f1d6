// The custom-shot page's calls: loading, capture, cancel and saving the size list, with the
// busy marks that keep a second click from sending a second request.
import { reactive } from 'vue';

import type { CommandCall } from '../shared/command';
import {
  cleanPresets, currentSizeKnown, initialBounds, initialState, loadBounds, loadPrefs, sizeKey, snapSize, toPrefs,
  type Bounds, type ShotState, type Size,
} from './model';

export class CustomShotController {
  state: ShotState = reactive(initialState());
  bounds: Bounds = initialBounds();
  busy = false;
  savingPresets = false;

  constructor(private call: CommandCall, private nextFrame: (f: () => void) => void = (f) => requestAnimationFrame(f)) {}

  async load(): Promise<void> {
    try {
      this.bounds = loadBounds(await this.call<Record<string, unknown>>('custom_shot_screen_bounds'));
    } catch {
      /* keeps the previous bounds */
    }
    try {
      loadPrefs(this.state, await this.call<Record<string, unknown>>('get_custom_shot_prefs'));
    } catch {
      /* keeps the current values */
    }
    this.nextFrame(() => {
      this.call('custom_shot_ready').catch(() => undefined);
    });
  }

  async refresh(): Promise<void> {
    this.busy = false;
    await this.load();
  }

  async capture(): Promise<void> {
    if (this.busy || !(this.state.sizeOn || this.state.delayOn)) return;
    this.busy = true;
    try {
      await this.call('custom_shot_capture', { prefs: toPrefs(this.state) });
      // Busy stays until the window is focused again or brought back.
    } catch (e) {
      this.busy = false;
      console.error('自定义截图失败', e);
    }
  }

  async cancel(): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    try {
      await this.call('custom_shot_cancel', { prefs: toPrefs(this.state) });
    } catch (e) {
      this.busy = false;
      console.error('关闭自定义截图窗口失败', e);
    }
  }

  focused(): void {
    this.busy = false;
  }

  private async savePresets(next: Size[]): Promise<void> {
    if (this.savingPresets) return;
    const previous = this.state.presets;
    this.state.presets = cleanPresets(next);
    this.savingPresets = true;
    try {
      await this.call('set_custom_shot_prefs', { prefs: toPrefs(this.state) });
    } catch (e) {
      this.state.presets = previous;
      console.error('保存自定义截图预设失败', e);
    } finally {
      this.savingPresets = false;
    }
  }

  async addPreset(): Promise<void> {
    if (currentSizeKnown(this.state) || this.savingPresets) return;
    await this.savePresets([...this.state.presets, { w: snapSize(this.state.w), h: snapSize(this.state.h) }]);
  }

  async deletePreset(key: string): Promise<void> {
    if (this.savingPresets || !this.state.presets.some((p) => sizeKey(p) === key)) return;
    await this.savePresets(this.state.presets.filter((p) => sizeKey(p) !== key));
  }
}
