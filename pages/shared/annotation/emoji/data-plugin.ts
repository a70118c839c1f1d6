// Build step for the emoji catalogue's data: of emojibase's compact sets only the fields and
// the emojis the catalogue uses reach the pages (no skin-tone variants, no components),
// which halves what the emoji panel loads.
import type { Plugin } from 'vite';

const DATA = /emojibase-data[\\/](en|zh)[\\/]compact\.json$/;
const COMPONENTS = 2;

interface Entry { unicode: string; hexcode: string; label: string; group?: number; order?: number; tags?: string[] }

export function emojiData(): Plugin {
  return {
    name: 'vantrix-emoji-data',
    enforce: 'pre',
    transform(code, id) {
      if (!DATA.test(id)) return null;
      const kept = (JSON.parse(code) as Entry[])
        .filter((x) => x.group !== undefined && x.group !== COMPONENTS)
        .map(({ unicode, hexcode, label, group, order, tags }) => ({ unicode, hexcode, label, group, order, tags }));
      return { code: JSON.stringify(kept), map: null };
    },
  };
}
