// Both browser suites drive the same production build; building it once for the run halves
// the slowest step, which on a loaded machine is what ran past the hooks' time limit.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { build } from 'vite';
import type { TestProject } from 'vitest/node';

import { CHROMIUM, chromiumAvailable } from './chromium';

declare module 'vitest' {
  export interface ProvidedContext {
    pagesOutDir: string;
  }
}

export default async function setup(project: TestProject): Promise<() => void> {
  // Without the browser these suites prove nothing: the run fails instead of passing empty.
  if (!chromiumAvailable()) {
    throw new Error(`Chromium not found at ${CHROMIUM}: install it (scripts/setup.sh) or point CHROMIUM at it`);
  }
  const pagesDir = resolve(__dirname, '..');
  // The browser tests open the test pages as well.
  process.env.VANTRIX_TEST_PAGES = '1';
  const outDir = mkdtempSync(join(tmpdir(), 'vantrix-pages-'));
  await build({
    root: pagesDir,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
      rollupOptions: { input: { fixture: join(pagesDir, 'shared/testing/fixture.html') } },
    },
  });
  project.provide('pagesOutDir', outDir);
  return () => rmSync(outDir, { recursive: true, force: true });
}
