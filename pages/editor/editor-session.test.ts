import { describe, expect, it } from 'vitest';

import { EditorSession, emptyFileState, type SessionImage } from './editor-session';

function setup(image: Partial<SessionImage> = {}) {
  const seen = { logs: [] as string[], toasts: [] as string[], dialogs: [] as string[], loaded: [] as string[] };
  const img: SessionImage = {
    load: async (path) => {
      seen.loaded.push(path);
      if (path.includes('broken')) throw new Error('图片加载失败');
      return { width: 40, height: 30 };
    },
    openDialog: async () => null,
    saveTo: async (path) => ({ path, beside: false }),
    saveAs: async () => null,
    currentZoom: () => 50,
    ...image,
  };
  const state = emptyFileState();
  const session = new EditorSession(state, {
    image: img,
    t: (key, args) => `${key}${args ? JSON.stringify(args) : ''}`,
    log: (m) => void seen.logs.push(m),
    toast: (text) => void seen.toasts.push(text),
    errorDialog: async (m) => void seen.dialogs.push(m),
  });
  return { state, session, seen };
}

describe('opening', () => {
  it('opens a path exactly as given, "%" and all', async () => {
    const { state, session, seen } = setup();
    for (const p of ['/pics/a%20b.png', '/pics/100%.png', '/pics/a b.png']) expect(await session.openPath(p)).toBe(true);
    expect(seen.loaded).toEqual(['/pics/a%20b.png', '/pics/100%.png', '/pics/a b.png']);
    expect(state).toMatchObject({ currentFile: '/pics/a b.png', fileName: 'a b.png', imgW: 40, imgH: 30, zoom: 0.5, loading: false });
  });

  it('shows a failed open and keeps the file that was open', async () => {
    const { state, session, seen } = setup();
    await session.openPath('/pics/good.png');
    expect(await session.openPath('/pics/broken.png')).toBe(false);
    expect(seen.toasts).toEqual(['toast.editorLoadImageFail{"msg":"图片加载失败"}']);
    expect(state).toMatchObject({ currentFile: '/pics/good.png', imgW: 40, loading: false });
  });

  it('logs a failed path quoted, so that a line break in its name stays in one log line', async () => {
    const { session, seen } = setup();
    const path = '/pics/broken\n2026-12-28 09:00:00.000 ERROR forged\n.png';
    await session.openPath(path);
    expect(seen.logs).toContain(`[编辑器] 加载图片失败，路径=${JSON.stringify(path)}，错误=图片加载失败`);
    expect(seen.logs.every((m) => !m.includes('\n'))).toBe(true);
  });

  it('shows a failed dialog open too', async () => {
    const { state, session, seen } = setup({ openDialog: async () => { throw new Error('页面无权访问此路径'); } });
    await session.openDialog();
    expect(seen.toasts.length).toBe(1);
    expect(state.loading).toBe(false);
  });
});

describe('saving', () => {
  it('saves over the open file and follows a PNG written beside a GIF', async () => {
    const { state, session, seen } = setup({
      saveTo: async (path) => (path.endsWith('.gif') ? { path: path.replace(/gif$/, 'png'), beside: true } : { path, beside: false }),
    });
    await session.openPath('/pics/anim.gif');
    await session.save();
    expect(state).toMatchObject({ currentFile: '/pics/anim.png', fileName: 'anim.png' });
    expect(seen.toasts).toEqual(['toast.editorSavedAsPng{"name":"anim.png"}']);
  });

  it('shows a failed save in a dialog and keeps the state', async () => {
    const { state, session, seen } = setup({ saveTo: async () => { throw new Error('Permission denied'); } });
    await session.openPath('/ro/a.png');
    await session.save();
    expect(seen.dialogs).toEqual(['dlg.saveFail{"msg":"Permission denied"}']);
    expect(state.currentFile).toBe('/ro/a.png');
  });

  it('save as takes the chosen path; a cancelled dialog changes nothing; no file, no save', async () => {
    let chosen: string | null = null;
    const { state, session, seen } = setup({ saveAs: async () => (chosen ? { path: chosen, beside: false } : null) });
    await session.save();
    expect(seen.dialogs).toEqual([]);
    await session.openPath('/a.png');
    await session.saveAs();
    expect(state.currentFile).toBe('/a.png');
    chosen = '/b/out.jpg';
    await session.saveAs();
    expect(state).toMatchObject({ currentFile: '/b/out.jpg', fileName: 'out.jpg' });
  });

  // A big picture takes seconds to encode: the next Ctrl+S must not write the picture now
  // shown over the file the first save wrote.
  it.each([
    ['another picture opened', '/pics/small.png', 'small.png'],
    ['the canvas cleared', '', ''],
  ])('a save that ends after %s names the file now shown', async (_name, file, name) => {
    let finish!: () => void;
    const { state, session } = setup({
      saveTo: (path) => new Promise((done) => { finish = () => done({ path, beside: false }); }),
    });
    await session.openPath('/pics/big.webp');
    const saving = session.save();
    if (file) await session.openPath(file);
    else session.cleared();
    finish();
    await saving;
    expect(state).toMatchObject({ currentFile: file, fileName: name });
  });
});
