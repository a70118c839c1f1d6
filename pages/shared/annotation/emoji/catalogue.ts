// The emoji catalogue of the emoji panel, built from Unicode's emoji data as emojibase
// ships it: the Chinese name, and search keywords in Chinese and English.
export type EmojiCategoryId = 'smiley' | 'people' | 'animal' | 'food' | 'activity' | 'travel' | 'object' | 'symbol' | 'flag';

export interface EmojiItem {
  e: string;
  n: string;
  k: string;
}

export interface EmojiCategory {
  id: EmojiCategoryId;
  icon: string;
  items: EmojiItem[];
}

// One record of emojibase's compact data set.
export interface CompactEmoji {
  unicode: string;
  hexcode: string;
  label: string;
  group?: number;
  order?: number;
  tags?: string[];
}

// The panel's categories in their order, with emojibase's group numbers; group 2 holds
// the skin-tone and hair components, which are no stamps of their own.
export const EMOJI_CATEGORIES: ReadonlyArray<{ id: EmojiCategoryId; icon: string; group: number }> = [
  { id: 'smiley', icon: '😀', group: 0 },
  { id: 'people', icon: '👋', group: 1 },
  { id: 'animal', icon: '🐶', group: 3 },
  { id: 'food', icon: '🍎', group: 4 },
  { id: 'activity', icon: '⚽', group: 6 },
  { id: 'travel', icon: '🚗', group: 5 },
  { id: 'object', icon: '💡', group: 7 },
  { id: 'symbol', icon: '❤️', group: 8 },
  { id: 'flag', icon: '🚩', group: 9 },
];

export function buildCatalogue(zh: readonly CompactEmoji[], en: readonly CompactEmoji[]): EmojiCategory[] {
  const english = new Map(en.map((x) => [x.hexcode, x]));
  const seen = new Set<string>();
  const byGroup = new Map<number, CompactEmoji[]>();
  for (const x of zh) {
    if (x.group === undefined || seen.has(x.unicode)) continue;
    seen.add(x.unicode);
    byGroup.set(x.group, [...(byGroup.get(x.group) ?? []), x]);
  }
  return EMOJI_CATEGORIES.map(({ id, icon, group }) => ({
    id,
    icon,
    items: (byGroup.get(group) ?? [])
      .sort((a, b) => (a.order ?? 0) - (b.order ?? 0))
      .map((x) => {
        const e = english.get(x.hexcode);
        const words = [x.label, ...(x.tags ?? []), e?.label ?? '', ...(e?.tags ?? [])].filter(Boolean);
        return { e: x.unicode, n: x.label, k: words.join(' ').toLowerCase() };
      }),
  }));
}

// Every item whose keywords hold the query or whose emoji is the query, in catalogue order.
export function searchEmojis(catalogue: readonly EmojiCategory[], query: string): EmojiItem[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  return catalogue.flatMap((c) => c.items.filter((it) => it.k.includes(q) || it.e === q));
}

let loading: Promise<EmojiCategory[]> | null = null;

// The data comes in its own chunk, the first time the panel needs it.
export function loadCatalogue(): Promise<EmojiCategory[]> {
  loading ??= Promise.all([import('emojibase-data/zh/compact.json'), import('emojibase-data/en/compact.json')])
    .then(([zh, en]) => buildCatalogue(zh.default as CompactEmoji[], en.default as CompactEmoji[]));
  return loading;
}
