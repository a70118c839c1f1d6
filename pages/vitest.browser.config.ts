// Browser tests: the built pages driven in headless Chromium (slow; kept out of the unit run).
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['browser/**/*.browser.ts'],
    globalSetup: ['browser/build-once.ts'],
    // A run that finds no test is a broken run, never a pass.
    passWithNoTests: false,
    testTimeout: 60_000,
    hookTimeout: 180_000,
  },
});
