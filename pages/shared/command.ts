// The shape of a command call (name and camelCase arguments → answer, or a rejection with
// the native error text). Loaders take one so that tests can answer for the native side.
import { invoke } from './bridge';

export type CommandCall = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export const nativeCall: CommandCall = (cmd, args) => invoke(cmd, args);

// The native side answers "NOT_AVAILABLE:…" for a feature this build does not have yet;
// pages show such a control disabled with the "common.notAvailable" hint instead of an error.
export const NOT_AVAILABLE_PREFIX = 'NOT_AVAILABLE:';

export function isNotAvailable(err: unknown): boolean {
  return errorText(err).startsWith(NOT_AVAILABLE_PREFIX);
}

// The text of a rejected call.
export function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err ?? '');
}
