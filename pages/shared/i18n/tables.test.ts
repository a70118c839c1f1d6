// Every language file must carry exactly the English keys with the same placeholders, and
// the generated files must match their source tables.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

type Tree = { [k: string]: string | Tree };
const dir = join(__dirname, 'locales');

function flatten(tree: Tree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>();
  for (const [k, v] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${k}` : k;
    if (typeof v === 'string') out.set(key, v);
    else for (const [kk, vv] of flatten(v, key)) out.set(kk, vv);
  }
  return out;
}

const load = (file: string) => flatten(JSON.parse(readFileSync(join(dir, file), 'utf8')) as Tree);
const placeholders = (t: string) => [...new Set([...t.matchAll(/\{(\w+)\}/g)].map((m) => m[1]))].sort();

describe('message tables', () => {
  const en = load('en.json');

  it('English holds the full vocabulary in 24 namespaces', () => {
    // 742 texts of the pages, and the one note for controls of features not in this build.
    expect(en.size).toBe(747);
    expect(en.get('common.notAvailable')).toBe('Not available in this version yet');
    expect(new Set([...en.keys()].map((k) => k.split('.')[0])).size).toBe(24);
    expect(en.get('recsave.illegalName')).toBe('File name cannot contain \\ / : * ? " < > | or end with a dot/space');
    expect(en.get('recconfig.sysDefault')).toBe(' (system default)');
    expect(en.get('recconfig.qualSd')).toBe('Smooth\u3000720p');
  });

  it('every language file has exactly the English keys and placeholders', () => {
    for (const file of readdirSync(dir).filter((f) => f.endsWith('.json'))) {
      const table = load(file);
      expect([...table.keys()].sort(), file).toEqual([...en.keys()].sort());
      for (const [key, text] of en) expect(placeholders(table.get(key)!), `${file} ${key}`).toEqual(placeholders(text));
    }
  });

  it('generated files are up to date with their source tables', () => {
    expect(() => execFileSync(process.execPath, [join(__dirname, 'generate.mjs'), '--check'], { stdio: 'pipe' })).not.toThrow();
  }, 60_000); // a child process: slow when the machine is busy
});
