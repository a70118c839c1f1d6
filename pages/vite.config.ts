import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { resolve } from 'node:path';

import { emojiData } from './shared/annotation/emoji/data-plugin';

// One HTML entry per window kind; every entry is embedded into the program and served
// from the "app" scheme, so asset URLs stay relative.
const windowPages = ['index', 'annotator', 'editor', 'pin', 'settings', 'custom-shot', 'guide', 'notify-guide', 'disclaimer'];
// Pages that only automated runs open (the annotation engine on a made-up capture). A
// program built for users never carries them: the test build asks for them by setting
// VANTRIX_TEST_PAGES=1.
const testPages = ['annotate-harness'];

export function pageEntries(env: Record<string, string | undefined> = process.env): string[] {
  return env.VANTRIX_TEST_PAGES === '1' ? [...windowPages, ...testPages] : windowPages;
}

export default defineConfig({
  plugins: [vue(), emojiData()],
  base: './',
  // The interface icons live beside the pages, in the program's icon set.
  server: { fs: { allow: [__dirname, resolve(__dirname, '../icons')] } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    // The pages load from the program's own resources, never over a network, so a large chunk
    // costs no download; the shared one carries the fifteen message tables (about 600 kB).
    chunkSizeWarningLimit: 1000,
    rollupOptions: {
      input: Object.fromEntries(pageEntries().map((p) => [p, resolve(__dirname, `${p}.html`)])),
    },
  },
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
    // A run that finds no test is a broken run, never a pass.
    passWithNoTests: false,
    // A deadline for a stuck test, not a speed check: on a loaded two-core machine the first
    // test of a file pays for loading its page, which can run past vitest's 5 s default.
    testTimeout: 30_000,
  },
});
