import en from 'emojibase-data/en/compact.json';
import zh from 'emojibase-data/zh/compact.json';
import { describe, expect, it } from 'vitest';

import { buildCatalogue, searchEmojis, type CompactEmoji } from './catalogue';

const catalogue = buildCatalogue(zh as CompactEmoji[], en as CompactEmoji[]);

describe('emoji catalogue', () => {
  it('has the nine categories in order, every emoji once, starting with the grinning faces', () => {
    expect(catalogue.map((c) => [c.id, c.icon, c.items.length])).toEqual([
      ['smiley', '😀', 171], ['people', '👋', 388], ['animal', '🐶', 160], ['food', '🍎', 131], ['activity', '⚽', 85],
      ['travel', '🚗', 219], ['object', '💡', 266], ['symbol', '❤️', 224], ['flag', '🚩', 270],
    ]);
    const all = catalogue.flatMap((c) => c.items.map((i) => i.e));
    expect(all).toHaveLength(1914);
    expect(new Set(all).size).toBe(1914);
    expect(catalogue[0].items.slice(0, 3).map((i) => [i.e, i.n])).toEqual([['😀', '嘿嘿'], ['😃', '哈哈'], ['😄', '大笑']]);
    expect(catalogue[8].items.find((i) => i.e === '🇨🇳')?.n).toBe('旗: 中国');
  });

  it('keywords hold the Chinese and the English name in lower case', () => {
    const grin = catalogue[0].items[0];
    expect(grin.k).toContain('嘿嘿');
    expect(grin.k).toContain('grinning face');
    expect(grin.k).toBe(grin.k.toLowerCase());
  });

  it.each([
    ['fire', 11], ['  FIRE ', 11], ['🔥', 1], ['火', undefined], ['', 0], ['no-such-emoji-word', 0],
  ])('search %j', (query, count) => {
    const found = searchEmojis(catalogue, query);
    if (count !== undefined) expect(found).toHaveLength(count);
    if (query.trim() && count) expect(found.map((i) => i.e)).toContain('🔥');
  });

  it('search keeps catalogue order', () => {
    const order = catalogue.flatMap((c) => c.items.map((i) => i.e));
    const found = searchEmojis(catalogue, 'fire').map((i) => order.indexOf(i.e));
    expect(found).toEqual([...found].sort((a, b) => a - b));
  });
});
