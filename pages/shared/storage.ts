// Values a page keeps for itself between runs, in the web view's local storage under
// "vantrix." keys. A value the former product kept is taken over once; any storage failure
// reads as "nothing stored" and the page falls back to its default.

export const STORAGE_KEYS = {
  emojiRecent: 'vantrix.emoji.recent',
  lastTab: 'vantrix.lastTab',
  recQuality: 'vantrix.recQuality',
  recFormat: 'vantrix.recFormat',
  recFps: 'vantrix.recFps',
  ocrLineNos: 'vantrix.ocrLineNos',
  editorOcrSidebarWidth: 'vantrix.editor.ocrSidebarWidth',
} as const;

export type StorageKey = (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS];

const FORMER_KEYS: Partial<Record<StorageKey, string>> = {
  'vantrix.emoji.recent': 'corvx.emoji.recent',
  'vantrix.lastTab': 'corvexa.lastTab',
  'vantrix.recQuality': 'corvexa.recQuality',
  'vantrix.recFormat': 'corvexa.recFormat',
  'vantrix.recFps': 'corvexa.recFps',
  'vantrix.ocrLineNos': 'corvexa.ocrLineNos',
};

function store(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function rawRead(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

// Returns false when the value could not be stored.
export function writeStored(key: StorageKey, value: string): boolean {
  try {
    const s = store();
    if (!s) return false;
    s.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

// The stored text, or null. The former key is left where it is.
export function readStored(key: StorageKey): string | null {
  const value = rawRead(key);
  if (value !== null) return value;
  const former = FORMER_KEYS[key];
  if (!former) return null;
  const old = rawRead(former);
  if (old !== null) writeStored(key, old);
  return old;
}
