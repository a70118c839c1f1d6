// The overlay's recording controls: the recording tabs, arming a selection, the countdown,
// the running bar with its timer, stopping, and the result card's actions. Everything is
// awaited one step after another on the page's thread, in the order the native side needs.
import type { CommandCall } from '../../shared/command';
import type { Translate } from '../../shared/i18n/catalog';
import { physicalRect } from '../../shared/outputs/pin-rect';
import type { DialogFilter } from '../../shared/shell-ops';
import { STORAGE_KEYS, type StorageKey } from '../../shared/storage';
import { initialRecSave, type AnnotatorStore, type AudioDevice, type CaptureTab } from '../../shared/store/annotator-store';
import { monitorFor } from '../../shared/annotation/bar-layout';
import { monitorAt, type MonitorBox, type Point, type Rect } from '../selection/rect-rules';
import {
  checkRename, chooseDevice, configBarPos, configBarWidth, CONFIG_BAR_H, customizedName, defaultSaveName, extensionOf,
  fileNameOf, recBarHitRect, recBarShownRect, recBarPos, REC_BAR_DEFAULT, restoredTab, saveFilterName, stemOf, timerText,
  validFormat, validQuality, validVideoFps, type Quality, type VideoFormat,
} from './rec-rules';

type Level = 'debug' | 'info' | 'warn' | 'error';
type Timer = ReturnType<typeof setTimeout>;

export interface RecorderHost {
  store: AnnotatorStore;
  call: CommandCall;
  t: Translate;
  log(msg: string, level?: Level): void;
  readStored(key: StorageKey): string | null;
  writeStored(key: StorageKey, value: string): void;
  now(): number;
  setTimer(fn: () => void, ms: number): Timer;
  clearTimer(t: Timer): void;
  // One animation frame, then `ms` more.
  settle(ms: number): Promise<void>;
  origin(): Point;
  scale(): number;
  viewport(): { width: number; height: number };
  lastPointer(): Point | null;
  // The red frame around an armed or recorded region (null removes it), and the shade.
  showArmedFrame(r: Rect | null): void;
  shadeAround(r: Rect): void;
  shadeAll(): void;
  // The frozen picture and its shade give way to the live desktop, or come back.
  liveDesktop(on: boolean): void;
  clearSelection(): void;
  // Rendered elements on the page, when they are there.
  recBarRect(): Rect | null;
  recCardRect(): Rect | null;
  messageDialog(message: string, title: string, kind: 'warning' | 'error'): Promise<void>;
  saveDialog(defaultPath: string, filters: DialogFilter[]): Promise<string | null>;
  showToast(text: string, kind?: 'info' | 'success'): void;
  finishCapture(): Promise<void> | void;
  clock(): Date;
}

const DEVICE_POLL_MS = 1500;
const TIMER_MS = 250;
const errText = (e: unknown) => (e instanceof Error ? e.message : String(e));

export class Recorder {
  private readonly s: AnnotatorStore;
  private devicePoll: Timer | null = null;
  private tick: Timer | null = null;
  private countdownTimer: Timer | null = null;
  // Finished segments' milliseconds and the running segment's start.
  private accumulated = 0;
  private segmentStart = 0;
  // The bar or card was dragged; its own place then holds.
  barDragged = false;
  // The start's steps from the bar's showing to the encoder's answer, while under way; it
  // answers whether the encoder started. A stop in that gap waits for it.
  private starting: Promise<boolean> | null = null;
  // A pause or resume is on its way to the native side.
  private pausing = false;

  constructor(private readonly h: RecorderHost) {
    this.s = h.store;
  }

  private quiet(p: Promise<unknown>): Promise<unknown> {
    return p.catch(() => undefined);
  }

  private bump(key: string): void {
    void this.quiet(this.h.call('bump_usage', { key }));
  }

  private physical(r: Rect, minSide = 0): { x: number; y: number; w: number; h: number } {
    const p = physicalRect(r, this.h.origin(), this.h.scale());
    return { x: p.physX, y: p.physY, w: Math.max(minSide, p.physW), h: Math.max(minSide, p.physH) };
  }

  // ---- preferences and tabs ------------------------------------------------------------

  loadPrefs(): void {
    const q = this.h.readStored(STORAGE_KEYS.recQuality);
    if (validQuality(q)) this.s.recQuality = q;
    const f = this.h.readStored(STORAGE_KEYS.recFormat);
    if (validFormat(f)) this.s.recFormat = f;
    const fps = validVideoFps(this.h.readStored(STORAGE_KEYS.recFps));
    if (fps) this.s.recFps = fps;
  }

  setQuality(q: Quality): void {
    this.s.recQuality = q;
    this.bump(`rec.quality.${q}`);
    this.h.writeStored(STORAGE_KEYS.recQuality, q);
  }

  setFormat(f: VideoFormat): void {
    this.s.recFormat = f;
    this.bump(`rec.format.${f}`);
    this.h.writeStored(STORAGE_KEYS.recFormat, f);
  }

  setFps(fps: number): void {
    if (this.s.tab === 'gif') {
      if (![10, 15, 20, 25].includes(fps)) return;
      this.s.gifFps = fps as 10 | 15 | 20 | 25;
      this.bump(`rec.gif_fps.${fps}`);
      return;
    }
    if (fps !== 30 && fps !== 60) return;
    this.s.recFps = fps;
    this.bump(`rec.fps.${fps}`);
    this.h.writeStored(STORAGE_KEYS.recFps, String(fps));
  }

  // The tab the overlay opens with after its reset. A capture-and-copy trigger always copies,
  // so its capture opens on the screenshot tab and leaves the remembered tab as it was.
  restoreTab(copyOnly = false): void {
    if (copyOnly) {
      if (this.s.recPhase === 'armed') this.disarm();
      this.stopDevicePoll();
      this.s.tab = 'shot';
      return;
    }
    this.switchTab(restoredTab(this.h.readStored(STORAGE_KEYS.lastTab)));
  }

  // Switching drops an armed region; the recording tabs keep the device list fresh.
  switchTab(tab: CaptureTab): void {
    const s = this.s;
    if (s.recPhase === 'armed' && s.tab !== tab) this.disarm();
    if (tab === 'rec') {
      s.showMenu = false;
      s.loupe.show = false;
    }
    this.enterTab(tab);
  }

  // The MP4 / GIF toggle of the configuration bar.
  toggleGif(gif: boolean): void {
    const tab: CaptureTab = gif ? 'gif' : 'rec';
    if (this.s.tab === tab) return;
    this.enterTab(tab);
    this.placeConfigBar();
  }

  // The tab is remembered and counted; only the video tab keeps the device list fresh.
  private enterTab(tab: CaptureTab): void {
    this.s.tab = tab;
    this.h.writeStored(STORAGE_KEYS.lastTab, tab);
    this.bump(`tab.${tab}`);
    if (tab === 'rec') {
      void this.refreshDevices();
      this.startDevicePoll();
    } else {
      this.stopDevicePoll();
    }
  }

  // ---- audio devices ---------------------------------------------------------------------

  async refreshDevices(): Promise<void> {
    let list: AudioDevice[];
    try {
      list = ((await this.h.call('list_audio_devices')) as AudioDevice[]) ?? [];
    } catch {
      return;
    }
    const s = this.s;
    const system = list.filter((d) => d.kind === 'speaker');
    const mic = list.filter((d) => d.kind === 'microphone');
    s.audioDevices = { system, mic };
    const sys = chooseDevice(system, { id: s.curSysDev, followDefault: s.sysFollowDefault });
    s.curSysDev = sys.id;
    s.sysFollowDefault = sys.followDefault;
    const m = chooseDevice(mic, { id: s.curMicDev, followDefault: s.micFollowDefault });
    s.curMicDev = m.id;
    s.micFollowDefault = m.followDefault;
  }

  startDevicePoll(): void {
    if (this.devicePoll) return;
    const poll = () => {
      this.devicePoll = this.h.setTimer(() => {
        if (this.s.tab !== 'rec' || this.s.recording) {
          this.devicePoll = null;
          return;
        }
        void this.refreshDevices().finally(poll);
      }, DEVICE_POLL_MS);
    };
    poll();
  }

  stopDevicePoll(): void {
    if (this.devicePoll) this.h.clearTimer(this.devicePoll);
    this.devicePoll = null;
  }

  // "off" turns the sound off; a device id chooses that device and turns it on.
  chooseSystemAudio(value: string): void {
    const s = this.s;
    if (value === 'off') {
      s.spkOn = false;
      return;
    }
    s.curSysDev = value;
    s.sysFollowDefault = false;
    s.spkOn = true;
  }

  chooseMicrophone(value: string): void {
    const s = this.s;
    if (value === 'off') {
      s.micOn = false;
      return;
    }
    s.curMicDev = value;
    s.micFollowDefault = false;
    s.micOn = true;
  }

  // ---- arming ------------------------------------------------------------------------------

  arm(region: Rect): void {
    const s = this.s;
    s.recRegion = { ...region };
    s.recPhase = 'armed';
    s.sizeHint.show = false;
    s.loupe.show = false;
    s.countdownPos = { left: region.x + region.w / 2, top: region.y + region.h / 2 };
    this.h.shadeAround(region);
    this.h.showArmedFrame(region);
    this.barDragged = false;
    this.placeConfigBar();
  }

  private disarm(): void {
    const s = this.s;
    s.recPhase = 'idle';
    s.recRegion = null;
    s.selRect = null;
    this.h.showArmedFrame(null);
    this.h.clearSelection();
  }

  private monitors(): MonitorBox[] {
    return this.s.monitors as MonitorBox[];
  }

  private windowBox(): MonitorBox {
    const v = this.h.viewport();
    return { left: 0, top: 0, width: v.width, height: v.height };
  }

  // Under the region, right-aligned with it; `size` is the rendered bar's once it exists.
  placeConfigBar(size?: { w: number; h: number }): void {
    const r = this.s.recRegion;
    if (!r) return;
    const sz = size ?? { w: configBarWidth(this.s.tab), h: CONFIG_BAR_H };
    this.s.recConfigBarPos = configBarPos(r, sz, this.monitors(), this.windowBox());
  }

  // ---- start -------------------------------------------------------------------------------

  async start(): Promise<void> {
    const s = this.s;
    const region = s.recRegion;
    if (s.recPhase !== 'armed' || !region || s.recording || this.starting) return;
    s.recPhase = 'recording';
    s.showModeBar = false;
    await this.countdown();
    if (s.recPhase !== 'recording' || s.recording) return; // the capture ended meanwhile
    const gif = s.tab === 'gif';
    const phys = this.physical(region);
    this.h.liveDesktop(true);
    this.h.showArmedFrame(region);
    s.recording = true;
    s.recPaused = false;
    this.accumulated = 0;
    this.segmentStart = this.h.now();
    s.recTime = timerText(0);
    this.barDragged = false;
    // The bar shows from here on, so its stop can come before the encoder runs; that stop
    // waits for this, then stops what was started, so that no encoder is left running.
    this.starting = this.launch(phys, gif);
    const started = await this.starting;
    this.starting = null;
    if (!started) return;
    this.bump(gif ? 'feature.record_gif' : 'feature.record_video');
    if (!s.recording) return; // stopped meanwhile: the stop takes it from here
    this.updateTimer();
    this.tick = this.h.setTimer(() => this.tickTimer(), TIMER_MS);
  }

  // The overlay mode and the encoder's start; false when the encoder did not start.
  private async launch(phys: { x: number; y: number; w: number; h: number }, gif: boolean): Promise<boolean> {
    const s = this.s;
    await this.h.settle(50);
    await this.enterOverlay('[录屏] 进入悬浮态失败:');
    try {
      await this.h.call('start_record', {
        mic: gif ? false : s.micOn,
        spk: gif ? false : s.spkOn,
        micId: !gif && s.micOn ? s.curMicDev ?? '' : '',
        spkId: !gif && s.spkOn ? s.curSysDev ?? '' : '',
        region: [phys.x, phys.y, phys.w, phys.h],
        quality: s.recQuality,
        format: s.recFormat,
        gif,
        fps: gif ? s.gifFps : s.recFps,
      });
    } catch (e) {
      s.recording = false;
      s.recPaused = false;
      s.recPhase = 'idle';
      await this.quiet(this.h.call('leave_record_overlay'));
      this.h.showArmedFrame(null);
      this.h.liveDesktop(false);
      this.h.shadeAll();
      await this.h.messageDialog(this.h.t('dlg.recStartFail', { msg: errText(e) }), this.h.t('dlg.errorTitle'), 'error');
      return false;
    }
    return true;
  }

  private countdown(): Promise<void> {
    const s = this.s;
    s.countdown = 3;
    return new Promise((resolve) => {
      const step = () => {
        this.countdownTimer = this.h.setTimer(() => {
          s.countdown = Math.max(0, s.countdown - 1);
          if (s.countdown > 0 && s.recPhase === 'recording') return step();
          s.countdown = 0;
          this.countdownTimer = null;
          resolve();
        }, 1000);
      };
      step();
    });
  }

  private tickTimer(): void {
    this.updateTimer();
    if (this.s.recording) this.tick = this.h.setTimer(() => this.tickTimer(), TIMER_MS);
  }

  private elapsed(): number {
    return this.accumulated + (this.s.recPaused ? 0 : this.h.now() - this.segmentStart);
  }

  updateTimer(): void {
    this.s.recTime = timerText(this.elapsed());
  }

  // ---- the running bar ---------------------------------------------------------------------

  // Where the bar goes when the recording starts (its rendered size once known).
  recBarPlace(size: { w: number; h: number } = REC_BAR_DEFAULT): { left: number; top: number } {
    const s = this.s;
    const win = this.windowBox();
    const m = (s.activeMonitor as MonitorBox | null) ?? (s.recRegion ? monitorFor(s.recRegion.x, s.recRegion.y, this.monitors(), win) : win);
    return recBarPos(s.recRegion, size, m);
  }

  // The bar's hit rectangle and, within it, the bar itself (both physical).
  private barRects(): { hit: { x: number; y: number; w: number; h: number }; shown: { x: number; y: number; w: number; h: number } } {
    const hit = recBarHitRect(this.h.recBarRect(), this.s.recRegion, this.h.viewport());
    return { hit: this.physical(hit), shown: this.physical(recBarShownRect(hit)) };
  }

  // The recorded region goes along so that its frame stays drawn where the desktop cannot
  // show the overlay see-through, and so does the bar without its margin.
  private async enterOverlay(warning: string): Promise<void> {
    const region = this.s.recRegion;
    const f = region ? this.physical(region) : null;
    const { hit, shown } = this.barRects();
    try {
      await this.h.call('enter_record_overlay', {
        ...hit, frame: f ? [f.x, f.y, f.w, f.h] : null, shown: [shown.x, shown.y, shown.w, shown.h],
      });
    } catch (e) {
      this.h.log(`${warning} ${errText(e)}`, 'warn');
    }
  }

  // Pausing stops what is recorded as well as the timer: the file holds no paused span.
  async togglePause(): Promise<void> {
    const s = this.s;
    // A click while the last one is on its way would send the same change again and count
    // the paused span twice; it is dropped.
    if (!s.recording || this.pausing) return;
    const pause = !s.recPaused;
    this.pausing = true;
    try {
      await this.h.call('set_record_paused', { paused: pause });
    } catch (e) {
      this.h.showToast(errText(e));
      return;
    } finally {
      this.pausing = false;
    }
    if (pause) this.accumulated += this.h.now() - this.segmentStart;
    else this.segmentStart = this.h.now();
    s.recPaused = pause;
    this.updateTimer();
  }

  // The toggles act on the running recording too: a muted source is silent in the file.
  async toggleAudio(which: 'mic' | 'spk'): Promise<void> {
    const s = this.s;
    const on = which === 'mic' ? !s.micOn : !s.spkOn;
    if (s.recording && s.tab !== 'gif') {
      try {
        await this.h.call('set_record_audio', which === 'mic' ? { mic: on } : { spk: on });
      } catch (e) {
        this.h.showToast(errText(e));
        return;
      }
    }
    if (which === 'mic') s.micOn = on;
    else s.spkOn = on;
  }

  barDragStart(): void {
    void this.quiet(this.h.call('pause_overlay_hit'));
  }

  async barDragEnd(): Promise<void> {
    this.barDragged = true;
    await this.h.settle(30);
    if (this.s.recording) await this.enterOverlay('[录屏] 拖动后重武装失败:');
  }

  // ---- stop ----------------------------------------------------------------------------------

  stop(discard: boolean): Promise<void> {
    return this.end(discard, (msg) => this.h.t('dlg.recStopFail', { msg }));
  }

  // The encoder ended by itself (the recorded area left the screen): the recording ends as a
  // stop ends it, and the user is told what the stop answers, the encoder's reason and where
  // the part recorded is kept, instead of the bar counting on over a file that stopped.
  encoderEnded(): Promise<void> {
    return this.end(false, (msg) => msg);
  }

  private async end(discard: boolean, failureText: (msg: string) => string): Promise<void> {
    const s = this.s;
    if (!s.recording) return;
    if (this.tick) this.h.clearTimer(this.tick);
    this.tick = null;
    s.recPhase = 'idle';
    s.recRegion = null;
    this.h.showArmedFrame(null);
    s.recording = false;
    s.recPaused = false;
    // A start still under way is waited for: stopping before the encoder runs would stop
    // nothing and leave it running afterwards. A start that failed has said so itself.
    if (this.starting && !(await this.starting)) return;
    let path: string;
    try {
      path = ((await this.h.call('stop_record', { discard })) as string | null) ?? '';
    } catch (e) {
      await this.quiet(this.h.call('leave_record_overlay'));
      await this.h.finishCapture();
      await this.h.messageDialog(failureText(errText(e)), this.h.t('dlg.errorTitle'), 'error');
      return;
    }
    if (discard) {
      this.h.showToast(this.h.t('toast.recDiscarded'));
      await this.quiet(this.h.call('leave_record_overlay'));
      await this.h.finishCapture();
      return;
    }
    await this.quiet(this.h.call('leave_record_overlay'));
    if (!path) {
      await this.h.finishCapture();
      return;
    }
    const ext = extensionOf(path);
    const centre = this.cardCentre();
    let saved = false;
    try {
      path = (await this.h.call('save_recording_default', { src: path })) as string;
      saved = true;
    } catch (e) {
      this.h.log(`[录屏] 转正到默认目录失败，回退临时态: ${errText(e)}`, 'warn');
    }
    s.recSave = { ...initialRecSave(), show: true, path, ext, saved, center: centre };
    await this.probe(path);
  }

  private cardCentre(): { x: number; y: number } {
    const s = this.s;
    const p = this.h.lastPointer();
    const m = (p && monitorAt(p, this.monitors())) ?? (s.activeMonitor as MonitorBox | null) ?? this.windowBox();
    return { x: m.left + m.width / 2, y: m.top + m.height / 2 };
  }

  private async probe(path: string): Promise<void> {
    try {
      const a = (await this.h.call('probe_recording', { path })) as Record<string, unknown> | null;
      const rs = this.s.recSave;
      if (!rs.show || rs.path !== path || !a) return;
      const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
      rs.cover = typeof a.cover === 'string' ? a.cover : '';
      rs.width = num(a.width);
      rs.height = num(a.height);
      rs.durationMs = num(a.durationMs);
      rs.sizeBytes = num(a.sizeBytes);
      rs.fps = num(a.fps);
    } catch (e) {
      this.h.log(`[录屏] 探测元信息失败: ${errText(e)}`, 'warn');
    }
  }

  // ---- the result card ---------------------------------------------------------------------

  // Only the card takes the mouse while a saved recording's card is shown.
  async armCard(): Promise<void> {
    const rs = this.s.recSave;
    const r = this.h.recCardRect();
    if (!rs.show || !r) return;
    await this.quiet(this.h.call('enter_record_overlay', this.physical(r, 1)));
  }

  async cardDragEnd(): Promise<void> {
    await this.h.settle(30);
    if (this.s.recSave.show) await this.armCard();
  }

  async play(): Promise<void> {
    try {
      await this.h.call('open_recording', { path: this.s.recSave.path });
    } catch (e) {
      this.h.showToast(this.h.t('toast.openFail', { err: errText(e) }));
    }
  }

  // The rename after the name editor lost the focus; false gives the focus back to it.
  async rename(text: string): Promise<{ ok: boolean; restore?: string }> {
    const rs = this.s.recSave;
    const current = stemOf(rs.path);
    const check = checkRename(text, current);
    if (check.kind === 'restore') return { ok: true, restore: current };
    if (check.kind === 'same') return { ok: true };
    if (check.kind === 'illegal') {
      await this.h.messageDialog(this.h.t('dlg.renameFail', { msg: this.h.t('recsave.illegalName') }), this.h.t('dlg.errorTitle'), 'warning');
      return { ok: false };
    }
    const old = rs.path;
    try {
      const next = (await this.h.call('rename_recording', { src: old, newStem: check.stem })) as string;
      if (this.s.recSave.show && this.s.recSave.path === old) this.s.recSave.path = next;
      await this.h.settle(0);
      if (this.s.recSave.saved) await this.armCard();
      return { ok: true };
    } catch (e) {
      await this.h.messageDialog(this.h.t('dlg.renameFail', { msg: errText(e) }), this.h.t('dlg.errorTitle'), 'warning');
      return { ok: false };
    }
  }

  async reveal(): Promise<void> {
    try {
      await this.h.call('reveal_in_folder', { path: this.s.recSave.path });
    } catch (e) {
      this.h.showToast(this.h.t('toast.openFail', { err: errText(e) }));
      return;
    }
    await this.closeCard();
  }

  async saveAs(): Promise<void> {
    const rs = this.s.recSave;
    const name = fileNameOf(rs.path) || defaultSaveName(this.h.clock(), rs.ext);
    let dest: string;
    try {
      const chosen = await this.h.saveDialog(name, [{ name: saveFilterName(rs.ext), extensions: [rs.ext] }]);
      if (!chosen) return;
      dest = (await this.h.call(rs.saved ? 'save_recording_copy' : 'save_recording_as', { src: rs.path, dest: chosen })) as string;
    } catch (e) {
      await this.h.messageDialog(this.h.t('dlg.saveFail', { msg: errText(e) }), this.h.t('dlg.errorTitle'), 'error');
      return;
    }
    void this.quiet(this.h.call('track_save', { destPath: dest, ext: rs.ext, customized: customizedName(dest, rs.ext), kind: 'recording' }));
    this.h.showToast(this.h.t('toast.recSaved', { path: dest }), 'success');
    if (!rs.saved) rs.path = ''; // moved away: closing must not delete it
    await this.closeCard();
  }

  async closeCard(): Promise<void> {
    const rs = this.s.recSave;
    if (!rs.saved && rs.path) await this.quiet(this.h.call('delete_tmp_recording', { path: rs.path }));
    await this.quiet(this.h.call('leave_record_overlay'));
    this.s.recSave = initialRecSave();
    await this.h.finishCapture();
  }

  async deleteRecording(): Promise<void> {
    const rs = this.s.recSave;
    if (rs.path) await this.quiet(this.h.call('delete_tmp_recording', { path: rs.path }));
    this.h.showToast(this.h.t('toast.recDiscarded'));
    await this.quiet(this.h.call('leave_record_overlay'));
    this.s.recSave = initialRecSave();
    await this.h.finishCapture();
  }

  // ---- the overlay's reset -------------------------------------------------------------

  reset(copyOnly = false): void {
    const s = this.s;
    for (const t of [this.tick, this.countdownTimer]) if (t) this.h.clearTimer(t);
    this.tick = null;
    this.countdownTimer = null;
    s.recording = false;
    s.recPaused = false;
    s.countdown = 0;
    s.recPhase = 'idle';
    s.recRegion = null;
    s.recTime = timerText(0);
    s.recSave = initialRecSave();
    s.sysFollowDefault = true;
    s.micFollowDefault = true;
    this.restoreTab(copyOnly);
  }

  // The overlay's finish step: no device poll while no capture is shown.
  finished(): void {
    this.stopDevicePoll();
  }
}
