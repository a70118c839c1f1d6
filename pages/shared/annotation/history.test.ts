import { describe, expect, it } from 'vitest';

import { History } from './history';

// Each step's flags after it, as the undo and redo buttons show them.
const flags = (h: History<string>) => [h.flags().undoEmpty ? 'undo off' : 'undo on', h.flags().redoEmpty ? 'redo off' : 'redo on'];

describe('history', () => {
  it('starts with both buttons off and ignores undo and redo with empty lists', () => {
    const h = new History<string>();
    expect(flags(h)).toEqual(['undo off', 'redo off']);
    expect(h.takeBack()).toBeUndefined();
    expect(h.bringBack()).toBeUndefined();
    expect(flags(h)).toEqual(['undo off', 'redo off']);
  });

  it('undo then redo returns the node on top', () => {
    const h = new History<string>();
    h.commit('rect');
    h.commit('arrow');
    expect(h.takeBack()).toBe('arrow');
    expect([h.top, ...flags(h)]).toEqual(['rect', 'undo on', 'redo on']);
    expect(h.bringBack()).toBe('arrow');
    expect([h.top, ...flags(h)]).toEqual(['arrow', 'undo on', 'redo off']);
  });

  it('a commit after two undos loses both for good', () => {
    const h = new History<string>();
    ['a', 'b', 'c'].forEach((n) => h.commit(n));
    h.takeBack();
    h.takeBack();
    h.commit('d');
    expect([h.undo, ...flags(h)]).toEqual([['a', 'd'], 'undo on', 'redo off']);
    expect(h.bringBack()).toBeUndefined();
  });

  it('an erased middle node can be redone and comes back on top', () => {
    const h = new History<string>();
    ['a', 'b', 'c'].forEach((n) => h.commit(n));
    expect(h.erase('b')).toBe(true);
    expect([h.undo, ...flags(h)]).toEqual([['a', 'c'], 'undo on', 'redo on']);
    h.bringBack();
    expect(h.undo).toEqual(['a', 'c', 'b']);
  });

  it('Delete after an undo removes the node for good and keeps what was undone before', () => {
    const h = new History<string>();
    ['a', 'b'].forEach((n) => h.commit(n));
    h.takeBack();
    expect(h.drop('a')).toBe(true);
    expect([h.depth, ...flags(h)]).toEqual([0, 'undo off', 'redo on']);
    expect(h.bringBack()).toBe('b');
  });

  it('a kind switch takes the old place; undo then removes the new node and nothing returns', () => {
    const h = new History<string>();
    ['a', 'rect'].forEach((n) => h.commit(n));
    h.replace('rect', 'ellipse');
    expect(h.undo).toEqual(['a', 'ellipse']);
    expect(h.takeBack()).toBe('ellipse');
    expect(h.undo).toEqual(['a']);
    expect(h.redo).toEqual(['ellipse']);
  });

  it('nodes not in the list are neither erased, dropped nor replaced', () => {
    const h = new History<string>();
    h.commit('a');
    expect([h.erase('x'), h.drop('x'), h.replace('x', 'y')]).toEqual([false, false, false]);
    expect([h.undo, h.redo]).toEqual([['a'], []]);
  });
});
