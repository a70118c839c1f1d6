// The shape of a command call (name and camelCase arguments → answer, or a rejection with
// the native error text). Loaders take one so that tests can answer for the native side.
// Only the names of the native command table compile, each with its own argument keys.
import { invoke, type CommandInvocation } from './bridge';
import { NOT_AVAILABLE_PREFIX, type CommandArgs, type CommandName } from './generated/commands';

export type CommandCall = <T = unknown>(...call: CommandInvocation) => Promise<T>;

// The commands that take exactly the arguments A, for a name chosen at run time from a table.
export type CommandsTaking<A> = {
  [K in CommandName]: [CommandArgs[K], A] extends [A, CommandArgs[K]] ? K : never;
}[CommandName];

// Calls a command whose name is only known to be one of those taking A; the name's type
// already ties it to A, which the call's own check cannot see through a union of names.
export function callTaking<A, T = unknown>(call: CommandCall, cmd: CommandsTaking<A>, args: A): Promise<T> {
  return call<T>(...([cmd, args] as unknown as CommandInvocation));
}

export const nativeCall: CommandCall = (...call) => invoke(...call);
// The native side answers NOT_AVAILABLE_PREFIX + a sentence for a feature this build does not
// have yet; pages show such a control disabled with the "common.notAvailable" hint instead of an error.
export { NOT_AVAILABLE_PREFIX };

export function isNotAvailable(err: unknown): boolean {
  return errorText(err).startsWith(NOT_AVAILABLE_PREFIX);
}

// The text of a rejected call.
export function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err ?? '');
}
