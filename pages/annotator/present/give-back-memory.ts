// The overlay's web process hands back what its warm-up and its captures left behind: the
// page calls this once it has let go of its desktop-sized buffers, and a moment later (so that
// the frames still being painted have freed theirs as well) the web-process extension collects
// the script heap, drops its frame buffer and returns the allocator's freed blocks to the
// system.
interface GiveBackHook {
  __vantrixGiveBackMemory?: () => void;
}

const GIVE_BACK_DELAY_MS = 2000;
let timer: ReturnType<typeof setTimeout> | null = null;

export function giveBackMemorySoon(): void {
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    (globalThis as GiveBackHook).__vantrixGiveBackMemory?.();
  }, GIVE_BACK_DELAY_MS);
}
