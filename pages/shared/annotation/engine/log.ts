// Fire-and-forget calls of the engine: log lines and usage counters never wait and never fail.
import type { CommandInvocation } from '../../bridge';
import type { CommandCall } from '../../command';

export type LogLevel = 'trace' | 'debug' | 'info' | 'warn' | 'error';
export type Log = (msg: string, level?: LogLevel) => void;

function fireAndForget(call: CommandCall, ...invocation: CommandInvocation): void {
  try {
    call(...invocation).catch(() => undefined);
  } catch {
    /* ignored */
  }
}

export const logTo = (call: CommandCall): Log => (msg, level) =>
  fireAndForget(call, 'dbg_log', level ? { msg, level } : { msg });

export const bumpTo = (call: CommandCall) => (key: string) => fireAndForget(call, 'bump_usage', { key });
