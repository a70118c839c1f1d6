#!/usr/bin/env node
// Builds the pages' message tables from their source tables.
//
// Layout (one file per language, same keys as English in every file):
//   pages/shared/i18n/source/<code>.tsv   the source table a person edits
//   pages/shared/i18n/locales/<code>.json the table the pages load (generated, committed)
// <code> is one of: en zh-CN zh-TW ja pt-BR es de fr it ko ru ar nl pl sv.
//
// Source format: UTF-8, one message a line, "<key><TAB><text>". The key is the dotted
// path of the message (e.g. settings.general.language). The text runs from the first TAB
// to the end of the line exactly as written: no quoting, no escapes, leading spaces kept.
// Placeholders are written {name}; every other character is shown as it stands. Empty
// lines are ignored. A translation lists exactly the keys of en.tsv (keep its order) and
// uses exactly the placeholders of each English text.
//
// Run `node pages/shared/i18n/generate.mjs` after editing a source table and commit both
// files; `--check` only verifies that the generated files are up to date.
import { readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const LANGUAGES = ['en', 'zh-CN', 'zh-TW', 'ja', 'pt-BR', 'es', 'de', 'fr', 'it', 'ko', 'ru', 'ar', 'nl', 'pl', 'sv'];
const KEY = /^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)*$/;
const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

const here = dirname(fileURLToPath(import.meta.url));
const sourceDir = join(here, 'source');
const localeDir = join(here, 'locales');

function parse(code) {
  const file = join(sourceDir, `${code}.tsv`);
  const entries = new Map();
  const errors = [];
  readFileSync(file, 'utf8')
    .split('\n')
    .forEach((raw, i) => {
      const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
      if (line === '') return;
      const where = `${code}.tsv:${i + 1}`;
      const tab = line.indexOf('\t');
      if (tab < 0) return errors.push(`${where}: no TAB between key and text`);
      const key = line.slice(0, tab);
      if (!KEY.test(key)) return errors.push(`${where}: bad key "${key}"`);
      if (entries.has(key)) return errors.push(`${where}: key "${key}" given twice`);
      entries.set(key, line.slice(tab + 1));
    });
  return { entries, errors };
}

function placeholders(text) {
  return [...new Set([...text.matchAll(PLACEHOLDER)].map((m) => m[1]))].sort().join(',');
}

function compareWithEnglish(code, entries, english) {
  const errors = [];
  for (const key of english.keys()) {
    if (!entries.has(key)) errors.push(`${code}: missing key ${key}`);
    else if (placeholders(entries.get(key)) !== placeholders(english.get(key))) {
      errors.push(`${code}: ${key} must use the placeholders {${placeholders(english.get(key))}}`);
    }
  }
  for (const key of entries.keys()) {
    if (!english.has(key)) errors.push(`${code}: key ${key} is not in en.tsv`);
  }
  return errors;
}

// Nested object in English key order; a key cannot be both a text and a group.
function toTree(entries, order, code) {
  const tree = {};
  const errors = [];
  for (const key of order) {
    const parts = key.split('.');
    let node = tree;
    for (const part of parts.slice(0, -1)) {
      if (typeof node[part] === 'string') errors.push(`${code}: ${key} is below the text ${part}`);
      node = node[part] ??= {};
    }
    const leaf = parts[parts.length - 1];
    if (typeof node[leaf] === 'object') errors.push(`${code}: ${key} is a group and a text`);
    node[leaf] = entries.get(key);
  }
  return { tree, errors };
}

function main() {
  const check = process.argv.includes('--check');
  const errors = [];
  const codes = readdirSync(sourceDir)
    .filter((f) => f.endsWith('.tsv'))
    .map((f) => f.slice(0, -4));
  for (const code of codes) {
    if (!LANGUAGES.includes(code)) errors.push(`source/${code}.tsv: not one of the UI languages`);
  }
  const en = parse('en');
  errors.push(...en.errors);
  const outputs = [];
  for (const code of codes.filter((c) => LANGUAGES.includes(c))) {
    const { entries, errors: parseErrors } = code === 'en' ? en : parse(code);
    errors.push(...(code === 'en' ? [] : parseErrors));
    if (code !== 'en') errors.push(...compareWithEnglish(code, entries, en.entries));
    const { tree, errors: treeErrors } = toTree(entries, [...en.entries.keys()].filter((k) => entries.has(k)), code);
    errors.push(...treeErrors);
    outputs.push([code, JSON.stringify(tree, null, 2) + '\n']);
  }
  if (errors.length) {
    console.error(errors.join('\n'));
    process.exit(1);
  }
  let stale = 0;
  for (const [code, text] of outputs) {
    const out = join(localeDir, `${code}.json`);
    const current = existsSync(out) ? readFileSync(out, 'utf8') : null;
    if (current === text) continue;
    if (check) {
      console.error(`locales/${code}.json is out of date; run node pages/shared/i18n/generate.mjs`);
      stale++;
    } else {
      writeFileSync(out, text);
      console.log(`wrote locales/${code}.json`);
    }
  }
  for (const f of readdirSync(localeDir).filter((f) => f.endsWith('.json'))) {
    if (!codes.includes(f.slice(0, -5))) {
      console.error(`locales/${f} has no source table`);
      stale++;
    }
  }
  process.exit(stale ? 1 : 0);
}

main();
