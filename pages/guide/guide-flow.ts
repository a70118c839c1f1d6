// The tour's steps and its moves, apart from the view: which buttons a step shows, what the
// keys do (mirrored for right-to-left), and finishing exactly once.
export const GUIDE_STEPS = ['welcome', 'capture', 'clean', 'annotate', 'emoji', 'cutout', 'ai', 'summary'] as const;
export type GuideStep = (typeof GUIDE_STEPS)[number];

// The key a step shows as a keyboard badge beside its title.
export const KEY_BADGES: Partial<Record<GuideStep, string>> = { capture: 'F1', clean: 'Pause' };

export type PrimaryLabel = 'guide.start' | 'guide.next' | 'guide.finish';

export function primaryLabel(index: number): PrimaryLabel {
  if (index === 0) return 'guide.start';
  return index === GUIDE_STEPS.length - 1 ? 'guide.finish' : 'guide.next';
}

export function showsBack(index: number): boolean {
  return index > 0;
}

export type KeyMove = 'next' | 'back' | 'finish' | null;

// Right arrow forward and Left arrow back, the other way round in right-to-left; Escape ends.
export function keyMove(key: string, rtl: boolean): KeyMove {
  if (key === 'Escape') return 'finish';
  if (key === 'ArrowRight') return rtl ? 'back' : 'next';
  if (key === 'ArrowLeft') return rtl ? 'next' : 'back';
  return null;
}

export interface GuideFlow {
  index(): number;
  go(index: number): void;
  next(): void;
  back(): void;
  finish(): Promise<void>;
}

// `finishGuide` stores the flag and closes the window; a failure is logged and the page
// closes its own window. Later requests to finish are ignored.
export function guideFlow(
  onChange: (index: number) => void,
  finishGuide: () => Promise<unknown>,
  closeOwnWindow: () => Promise<unknown>,
  log: (line: string, err: unknown) => void = (line, err) => console.error(line, err),
): GuideFlow {
  let index = 0;
  let finishing = false;
  const set = (i: number) => {
    index = Math.max(0, Math.min(GUIDE_STEPS.length - 1, i));
    onChange(index);
  };
  const flow: GuideFlow = {
    index: () => index,
    go: set,
    next: () => (index === GUIDE_STEPS.length - 1 ? void flow.finish() : set(index + 1)),
    back: () => set(index - 1),
    async finish() {
      if (finishing) return;
      finishing = true;
      try {
        await finishGuide();
      } catch (err) {
        log('结束引导失败', err);
        await closeOwnWindow().catch(() => undefined);
      }
    },
  };
  return flow;
}
