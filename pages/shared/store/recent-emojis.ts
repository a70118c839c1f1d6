// The recently used emojis, newest first, kept in page storage across runs.
import { readStored, STORAGE_KEYS, writeStored } from '../storage';
import { DEFAULT_RECENT_EMOJIS } from './annotator-tables';

export const RECENT_EMOJI_LIMIT = 16;

// A broken, empty or missing stored list gives the default list.
export function loadRecentEmojis(): string[] {
  try {
    const raw = readStored(STORAGE_KEYS.emojiRecent);
    const parsed: unknown = raw === null ? [] : JSON.parse(raw);
    if (Array.isArray(parsed) && parsed.length > 0) {
      return parsed.filter((e): e is string => typeof e === 'string').slice(0, RECENT_EMOJI_LIMIT);
    }
  } catch {
    /* falls through to the defaults */
  }
  return DEFAULT_RECENT_EMOJIS.slice(0, RECENT_EMOJI_LIMIT);
}

export function withRecentEmoji(list: readonly string[], emoji: string): string[] {
  return [emoji, ...list.filter((e) => e !== emoji)].slice(0, RECENT_EMOJI_LIMIT);
}

export function saveRecentEmojis(list: readonly string[]): void {
  writeStored(STORAGE_KEYS.emojiRecent, JSON.stringify(list));
}
