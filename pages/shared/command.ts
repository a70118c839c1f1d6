// The shape of a command call (name and camelCase arguments → answer, or a rejection with
// the native error text). Loaders take one so that tests can answer for the native side.
import { invoke } from './bridge';

export type CommandCall = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

export const nativeCall: CommandCall = (cmd, args) => invoke(cmd, args);
