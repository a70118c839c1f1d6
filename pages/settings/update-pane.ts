// The update pane's state and actions apart from drawing: the update record as the native
// side publishes it, the preferences record (which never holds the proxy password), and the
// commands behind the pane's buttons.
import { reactive } from 'vue';

import { errorText, type CommandCall } from '../shared/command';

export type UpdatePhase =
  | 'idle' | 'checking' | 'checked' | 'completed' | 'downloading' | 'paused' | 'failed' | 'ready' | 'applying' | 'offline';

export interface UpdateInfo {
  has_update: boolean;
  current_version: string;
  latest_version: string;
  release_name: string;
  release_notes: string;
  severity: string;
  rollout_deferred: boolean;
  distribution_kind: string;
}

export interface UpdateConfig {
  check_on_startup: boolean;
  interval_enabled: boolean;
  interval_hours: number;
  include_beta: boolean;
  auto_download: boolean;
  silent_install: boolean;
  last_check: number;
  proxy_type: string;
  proxy_host: string;
  proxy_port: number;
  proxy_needs_auth: boolean;
  proxy_user: string;
  proxy_has_pass: boolean;
}

const PHASES: readonly UpdatePhase[] = [
  'idle', 'checking', 'checked', 'completed', 'downloading', 'paused', 'failed', 'ready', 'applying', 'offline',
];

export function createUpdateState() {
  return reactive({
    phase: 'idle' as UpdatePhase,
    info: null as UpdateInfo | null,
    received: 0,
    total: 0,
    error: '',
    speed: 0,
    eta: 0,
    kind: '' as string,
    config: null as UpdateConfig | null,
    // The last command's own failure (a refused install, a refused check).
    actionError: '',
  });
}
export type UpdatePaneState = ReturnType<typeof createUpdateState>;

// Fills from an "update_state_changed" payload or a get_update_state answer; a missing or
// unknown phase counts as idle.
export function applyState(s: UpdatePaneState, payload: unknown): void {
  const p = (payload ?? {}) as Record<string, unknown>;
  const phase = typeof p.phase === 'string' && (PHASES as readonly string[]).includes(p.phase) ? (p.phase as UpdatePhase) : 'idle';
  s.phase = phase;
  s.info = p.info && typeof p.info === 'object' ? (p.info as UpdateInfo) : null;
  s.received = typeof p.received === 'number' ? p.received : 0;
  s.total = typeof p.total === 'number' ? p.total : 0;
  s.error = typeof p.error === 'string' ? p.error : '';
}

export function applyProgress(s: UpdatePaneState, payload: unknown): void {
  const p = (payload ?? {}) as Record<string, unknown>;
  if (typeof p.received === 'number') s.received = p.received;
  if (typeof p.total === 'number') s.total = p.total;
  s.speed = typeof p.speed_bytes_per_sec === 'number' ? p.speed_bytes_per_sec : 0;
  s.eta = typeof p.eta_seconds === 'number' ? p.eta_seconds : 0;
}

// Whole percent of the download, 0 when the size is unknown.
export function percent(s: UpdatePaneState): number {
  if (!s.total) return 0;
  return Math.min(100, Math.floor((s.received * 100) / s.total));
}

// The last command's failure when the status line does not already say it.
export function extraError(s: UpdatePaneState): string {
  return s.actionError && s.actionError !== s.error ? s.actionError : '';
}

// A Debian package is the package manager's to update.
export function packageManaged(s: UpdatePaneState): boolean {
  return s.kind === 'deb';
}

export async function loadUpdate(s: UpdatePaneState, call: CommandCall): Promise<void> {
  const [state, config, kind] = await Promise.allSettled([
    call('get_update_state'),
    call<UpdateConfig>('get_update_config'),
    call<string>('get_distribution_kind'),
  ]);
  if (state.status === 'fulfilled') applyState(s, state.value);
  if (config.status === 'fulfilled') s.config = config.value;
  if (kind.status === 'fulfilled' && typeof kind.value === 'string') s.kind = kind.value;
}

// The preferences again, with the last check's time: checks made elsewhere (at start, on the
// timer, from another page) stamp it too, and the pane stays mounted for the window's life.
export async function reloadConfig(s: UpdatePaneState, call: CommandCall): Promise<void> {
  const cfg = await call<UpdateConfig>('get_update_config').catch(() => null);
  if (cfg) s.config = cfg;
}

export function updateActions(s: UpdatePaneState, call: CommandCall) {
  const run = async (work: () => Promise<unknown>): Promise<boolean> => {
    s.actionError = '';
    try {
      await work();
      return true;
    } catch (err) {
      s.actionError = errorText(err);
      return false;
    }
  };
  return {
    // A check stamps its time whether it succeeded or not.
    check: async () => {
      const ok = await run(() => call<UpdateInfo>('check_update', {}));
      await reloadConfig(s, call);
      return ok;
    },
    download: () => run(() => call('start_update_download')),
    pause: () => run(() => call('cancel_update_download')),
    resume: () => run(() => call('resume_update_download')),
    install: () => run(() => call('apply_update')),
    // One preference; the record is read back, so the pane shows what was stored.
    setConfig: (change: UpdateConfigChange) => run(async () => {
      await call('set_update_config', setUpdateConfigArgs(change));
      s.config = await call<UpdateConfig>('get_update_config');
    }),
  };
}

export interface UpdateConfigChange {
  checkOnStartup?: boolean;
  intervalEnabled?: boolean;
  intervalHours?: number;
  includeBeta?: boolean;
  autoDownload?: boolean;
  silentInstall?: boolean;
  proxyType?: string;
  proxyHost?: string;
  proxyPort?: number;
  proxyNeedsAuth?: boolean;
  proxyUser?: string;
  proxyPass?: string;
}

// Only the keys given go to the native side: an absent key leaves its setting alone.
export function setUpdateConfigArgs(change: UpdateConfigChange): UpdateConfigChange {
  const out: UpdateConfigChange = {};
  for (const [k, v] of Object.entries(change)) if (v !== undefined) (out as Record<string, unknown>)[k] = v;
  return out;
}

// The time of the last check in the UI language's own form, whatever the system's locale is
// (the web view takes the process locale, often plain English or C).
export function checkTimeText(unixSeconds: number, language: string): string {
  return new Date(unixSeconds * 1000).toLocaleString(language);
}
