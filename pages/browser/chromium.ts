// Where the browser tests find Chromium; the run's set-up and the harness both ask, so this
// module stays free of vitest's own (test-worker-only) imports.
import { statSync } from 'node:fs';

export const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

export function chromiumAvailable(): boolean {
  try {
    return statSync(CHROMIUM).isFile();
  } catch {
    return false;
  }
}
