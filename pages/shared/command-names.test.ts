// The type check stops a .ts file that names a command or operation the native tables lack,
// but it does not read .vue files: their scripts are held to the same lists here.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

import { describe, expect, it } from 'vitest';

import { op, rawOp } from './bridge';
import type { CommandCall, CommandsTaking } from './command';
import { commandNames, pageOpNames, rawPageOpNames } from './generated/commands';

const ROOT = join(__dirname, '..');
const COMMAND_CALL = /\b(?:invoke|call|nativeCall)\s*(?:<[^()]*>)?\(\s*['"]([^'"]+)['"]/g;
const OP_CALL = /\b(?:op|rawOp)\s*(?:<[^()]*>)?\(\s*['"]([^'"]+)['"]/g;

function vueFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    if (e.name === 'node_modules' || e.name === 'dist') return [];
    const path = join(dir, e.name);
    if (e.isDirectory()) return vueFiles(path);
    return e.name.endsWith('.vue') ? [path] : [];
  });
}

function namedCalls(source: string, pattern: RegExp): string[] {
  return [...source.matchAll(pattern)].map((m) => m[1]);
}

// Never run: the type check (pages.typecheck) fails when any line marked as an error compiles.
function typedCalls(call: CommandCall): void {
  void call('dbg_log', { msg: 'a' });
  void call('dbg_log', { msg: 'a', level: null });
  void call<string>('get_settings');
  // @ts-expect-error a command the native table does not have
  void call('dbg_logs', { msg: 'a' });
  // @ts-expect-error a key the command does not read
  void call('dbg_log', { message: 'a' });
  // @ts-expect-error a required argument left out
  void call('dbg_log');
  // @ts-expect-error an argument of the wrong kind
  void call('set_ui_font', { family: 'x', size: '12' });
  // @ts-expect-error a choice outside the closed set
  void call('set_distribution_kind', { kind: 'nsis' });
  // @ts-expect-error an operation the shell does not have
  void op('window.fly');
  // @ts-expect-error a JSON operation sent as a raw body
  void rawOp('window.close', new Uint8Array());
  const setter: CommandsTaking<{ shortcut: string }> = 'set_paste_hotkey';
  // @ts-expect-error a command that takes other arguments
  const notSetter: CommandsTaking<{ shortcut: string }> = 'set_log_level';
  void [setter, notSetter];
}

describe('names the pages call', () => {
  it('are checked by type, with their arguments', () => {
    expect(typedCalls).toBeTypeOf('function');
  });

  it('are read from the calls in a script', () => {
    const source = `await nativeCall<Record<string, unknown>>('get_settings');
      void invoke("dbg_log", { msg });
      op<string>('window.label'); rawOp('fs.writeFile', b);
      t('pin.copy'); recall('x');`;
    expect(namedCalls(source, COMMAND_CALL)).toEqual(['get_settings', 'dbg_log']);
    expect(namedCalls(source, OP_CALL)).toEqual(['window.label', 'fs.writeFile']);
  });

  it('in every .vue file are commands and operations the native side has', () => {
    const commands = new Set<string>(commandNames);
    const ops = new Set<string>([...pageOpNames, ...rawPageOpNames]);
    const files = vueFiles(ROOT);
    expect(files.length).toBeGreaterThan(0);
    for (const file of files) {
      const source = readFileSync(file, 'utf8');
      const where = relative(ROOT, file);
      for (const name of namedCalls(source, COMMAND_CALL)) expect(commands.has(name), `${where}: ${name}`).toBe(true);
      for (const name of namedCalls(source, OP_CALL)) expect(ops.has(name), `${where}: ${name}`).toBe(true);
    }
  });

  it('have no name twice', () => {
    expect(new Set(commandNames).size).toBe(commandNames.length);
    expect(new Set(pageOpNames).size).toBe(pageOpNames.length);
  });
});
