import { afterEach, describe, expect, it, vi } from 'vitest';

import { pinController } from './controller';
import { fakePinHost, type FakePinOptions } from './testing/fake-host';

const flush = async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
};

async function started(o: FakePinOptions = {}) {
  const fake = fakePinHost(o);
  const pin = pinController(fake.host);
  const stop = pin.mount(new EventTarget() as unknown as Window);
  await flush();
  fake.calls.length = 0;
  return { ...fake, pin, stop };
}

function mouse(o: Partial<MouseEvent> = {}): MouseEvent {
  return { button: 0, buttons: 1, timeStamp: 0, clientX: 10, clientY: 10, screenX: 10, screenY: 10, shiftKey: false, preventDefault: vi.fn(), ...o } as unknown as MouseEvent;
}

function key(k: string, o: Partial<KeyboardEvent> = {}): KeyboardEvent {
  return { key: k, ctrlKey: false, metaKey: false, shiftKey: false, preventDefault: vi.fn(), ...o } as unknown as KeyboardEvent;
}

afterEach(() => vi.useRealTimers());

describe('pin view', () => {
  it('a zoom fits the window from its top-left corner and shows the new size; at a limit nothing happens', async () => {
    const { pin, named, calls } = await started();
    pin.view.zoomBy(1.08);
    await flush();
    expect(named('win.setLogicalSize')).toEqual([[324, 162]]);
    expect(named('win.setLogicalPosition')).toEqual([]);
    expect(pin.state.indicator).toEqual({ text: '108%', shown: true });
    pin.state.view.zoom = 5;
    calls.length = 0;
    pin.view.zoomBy(1.08);
    await flush();
    expect(calls).toEqual([]);
    expect(pin.state.view.zoom).toBe(5);
  });

  // A 24-megapixel photo: it would pass what a pin can be drawn at before 5×.
  it('a large picture zooms only as far as its canvas can be drawn', async () => {
    const { pin } = await started({ dpr: 1 });
    Object.assign(pin.state.base, { w: 6000, h: 4000 });
    for (let i = 0; i < 30; i++) pin.view.zoomBy(1.08);
    await flush();
    expect(pin.state.view.zoom).toBe(2.364);
  });

  it('a turn keeps the window centre, in physical pixels', async () => {
    const { pin, named } = await started({ scale: 2, outer: { x: 100, y: 50 } });
    pin.view.rotateBy(90);
    await flush();
    expect(named('win.setLogicalSize')).toEqual([[150, 300]]);
    // 600×300 physical becomes 300×600 about the same centre: (250, -100) physical.
    expect(named('win.setLogicalPosition')).toEqual([[125, -50]]);
    expect(pin.state.indicator.text).toBe('90°');
    pin.view.rotateBy(-180);
    expect(pin.state.view.rotation).toBe(270);
  });

  it('a window that cannot tell where it is still takes the new size', async () => {
    const { pin, named } = await started({ fail: ['win.scaleFactor'] });
    pin.view.rotateBy(90);
    await flush();
    expect(named('win.setLogicalSize')).toEqual([[150, 300]]);
    expect(named('win.setLogicalPosition')).toEqual([]);
    expect(named('page.paint').length).toBe(1);
  });

  it('the thumbnail shrinks the longer side to 160 and gives back the zoom it replaced', async () => {
    const { pin } = await started();
    pin.view.zoomBy(1.08);
    pin.view.toggleThumbnail();
    expect(pin.state.view.zoom).toBe(0.533);
    expect(pin.state.indicator.text).toBe('pin.thumbnail');
    pin.view.toggleThumbnail();
    expect(pin.state.view.zoom).toBe(1.08);
    expect(pin.state.indicator.text).toBe('108%');
  });

  it('fading and mirroring repaint without resizing; a reset brings the first view back', async () => {
    const { pin, named } = await started();
    pin.view.fadeBy(-0.05);
    pin.view.flip('h');
    await flush();
    expect(named('win.setLogicalSize')).toEqual([]);
    expect(named('page.paint').length).toBe(2);
    expect(pin.state.view).toMatchObject({ opacity: 0.95, flipH: true });
    expect(pin.state.indicator.text).toBe('pin.flipH');
    pin.view.rotateBy(90);
    pin.view.reset();
    expect(pin.state.view).toEqual({ zoom: 1, opacity: 1, rotation: 0, flipH: false, flipV: false });
    expect(pin.state.indicator.text).toBe('100%');
  });

  it('the indicator goes after 1.5 s, counted from the last change', async () => {
    vi.useFakeTimers();
    const { pin } = await started();
    pin.view.fadeBy(-0.05);
    await vi.advanceTimersByTimeAsync(1000);
    pin.view.fadeBy(-0.05);
    await vi.advanceTimersByTimeAsync(1000);
    expect(pin.state.indicator.shown).toBe(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(pin.state.indicator.shown).toBe(false);
  });
});

describe('closing, copying and saving a pin', () => {
  it('closing hands the native side what restoring needs: label, size at zoom 1, position and view', async () => {
    const { pin, named } = await started({ outer: { x: 10, y: 20 } });
    pin.view.rotateBy(90);
    await pin.pin.close();
    expect(named('native.close')).toEqual([['pin-7', 300, 150, 10, 20, { zoom: 1, opacity: 1, rotation: 90, flipH: false, flipV: false }]]);
    expect(named('win.close')).toEqual([]);
  });

  it.each([
    ['close', 'native.close'],
    ['close', 'win.outerPosition'],
    ['destroy', 'native.destroy'],
  ] as const)('%s still closes the window when %s fails', async (action, failing) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { pin, named } = await started({ fail: [failing] });
    await pin.pin[action]();
    expect(named('win.close')).toEqual([[]]);
  });

  it('copy sends the picture at its natural size; a pin without a picture copies nothing', async () => {
    const { pin, named } = await started();
    await pin.pin.copy();
    expect(named('native.copyPicture')).toEqual([[new Uint8ClampedArray(4), 200, 100]]);
    const empty = await started({ fail: ['pictures.load'] });
    await empty.pin.pin.copy();
    await empty.pin.pin.save();
    expect(empty.calls).toEqual([]);
  });

  it('save writes PNG bytes where the dialog says, and nothing when it is cancelled', async () => {
    const { pin, named } = await started();
    await pin.pin.save();
    expect(named('shell.saveDialog')).toEqual([['pin-1000.png', [{ name: 'PNG', extensions: ['png'] }]]]);
    expect(named('shell.writeFile')).toEqual([['/tmp/p.png', new Uint8Array([137, 80])]]);
    const cancelled = await started({ savePath: null });
    await cancelled.pin.pin.save();
    expect(cancelled.named('shell.writeFile')).toEqual([]);
  });

  it('a failed save says why in an error box', async () => {
    const { pin, named } = await started({ fail: ['shell.writeFile'] });
    await pin.pin.save();
    expect(named('shell.messageDialog')).toEqual([['pin.saveFail {"err":"shell.writeFile failed"}', 'dlg.errorTitle', 'error']]);
  });
});

describe('a pin coming up', () => {
  async function start(o: FakePinOptions) {
    const fake = fakePinHost(o);
    const pin = pinController(fake.host);
    pin.mount(new EventTarget() as unknown as Window);
    await flush();
    return { ...fake, pin };
  }

  it('a pin of a selection shows its picture at the window size the native side gave', async () => {
    const { pin, named } = await start({ search: '?id=pin-2', inner: { w: 320, h: 200 }, transparent: true });
    expect(named('pictures.load')).toEqual([['pin://localhost/pin-2?t=1000']]);
    expect(pin.state.base).toEqual({ w: 320, h: 200 });
    expect(pin.state.hasAlpha).toBe(true);
    expect(named('native.place')).toEqual([]);
  });

  it('a pin of a selection whose picture does not load stays, empty', async () => {
    const { pin, named } = await start({ search: '?id=pin-2', fail: ['pictures.load'] });
    expect(pin.state.picture).toBeNull();
    expect(named('win.close')).toEqual([]);
  });

  it('a pasted picture takes its size in CSS pixels and asks to be placed at the pointer', async () => {
    const { pin, named } = await start({ search: '?paste=pin-3&cx=40&cy=60', dpr: 2 });
    expect(named('native.pasteContent')).toEqual([['pin-3']]);
    expect(pin.state.base).toEqual({ w: 100, h: 50 });
    expect(named('native.place')).toEqual([['pin-3', 40, 60, 100, 50]]);
  });

  it('a reopened pin takes back its view and is placed where it was, at its displayed size', async () => {
    const restore = { x: 5, y: 6, scale: 2, rotation: 450, flip_h: true, flip_v: false, opacity: 0.5 };
    const { pin, named } = await start({ search: '?paste=pin-3&restore=1', dpr: 2, paste: { kind: 'image', restore } });
    expect(pin.state.view).toEqual({ zoom: 2, rotation: 90, flipH: true, flipV: false, opacity: 0.5 });
    expect(named('native.placeAt')).toEqual([['pin-3', 5, 6, 100, 200]]);
  });

  it('a pasted text becomes a picture of its own size', async () => {
    const { pin, named } = await start({ search: '?paste=pin-4&cx=1&cy=2', dpr: 2, paste: { kind: 'text', text: 'hello' } });
    expect(named('pictures.text')).toEqual([['hello', 'sans-serif', 2]]);
    expect(named('pictures.load')).toEqual([['data:text']]);
    expect(named('native.place')).toEqual([['pin-4', 1, 2, 120, 45]]);
    expect(pin.state.base).toEqual({ w: 120, h: 45 });
  });

  it.each([
    ['placed at the pointer', undefined, 'native.place', ['pin-5', 7, 8, 221, 61]],
    ['placed where it was', { x: 9, y: 9, scale: 1, rotation: 0, flip_h: false, flip_v: false, opacity: 1 }, 'native.placeAt', ['pin-5', 9, 9, 221, 61]],
  ])('a colour card is sized to the card and %s', async (_, restore, call, args) => {
    const { pin, named } = await start({
      search: '?paste=pin-5&cx=7&cy=8',
      paste: { kind: 'color', hex: '#264653', restore },
      cardExpanded: true,
    });
    expect(pin.state).toMatchObject({ colorMode: true, color: '#264653', cardExpanded: true, base: { w: 221, h: 61 } });
    expect(named(call)).toEqual([args]);
  });

  // A window left hidden would hold its content's place among the live pins, and every later
  // paste of that content would find it and show nothing. A text too tall for the picture
  // encoder fails to load as a picture too.
  it.each([
    ['native.pasteContent', 'image'],
    ['pictures.load', 'image'],
    ['pictures.load', 'text'],
    ['native.place', 'text'],
  ] as const)('a pasted pin closes its window when %s fails (%s)', async (failing, kind) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const paste = kind === 'text' ? { kind, text: 'hello' } as const : undefined;
    const { named } = await start({ search: '?paste=pin-3', fail: [failing], paste });
    expect(named('win.close')).toEqual([[]]);
    if (failing !== 'native.place') expect(named('native.place')).toEqual([]);
  });

  it('opening or folding the colour card remembers it natively and fits the window to the card', async () => {
    const { pin, named } = await start({ search: '?paste=pin-5', paste: { kind: 'color', hex: '#000000' }, card: { w: 221, h: 200 } });
    await pin.toggleCard();
    expect(pin.state.cardExpanded).toBe(true);
    expect(named('native.setCardExpanded')).toEqual([[true]]);
    expect(named('win.setLogicalSize')).toEqual([[221, 200]]);
  });

  it('the entrance glow ends after 2.5 s', async () => {
    vi.useFakeTimers();
    const { pin } = await start({});
    expect(pin.state.phase).toBe('entrance');
    await vi.advanceTimersByTimeAsync(2500);
    expect(pin.state.phase).toBe('static');
  });
});

describe('pin input', () => {
  it('a double press closes the pin; with Shift on either press it toggles the thumbnail instead', async () => {
    const { pin, named } = await started();
    pin.input.canvasDown(mouse({ timeStamp: 0 }));
    pin.input.canvasDown(mouse({ timeStamp: 200 }));
    await flush();
    expect(named('native.close').length).toBe(1);
    pin.input.canvasDown(mouse({ timeStamp: 1000, shiftKey: true }));
    pin.input.canvasDown(mouse({ timeStamp: 1100 }));
    expect(pin.state.thumbnail.on).toBe(true);
    expect(named('native.close').length).toBe(1);
  });

  it('a press that moves drags the window; one that does not stays a click', async () => {
    const { pin, named } = await started();
    pin.input.canvasDown(mouse({ screenX: 10, screenY: 10 }));
    pin.input.canvasMove(mouse({ screenX: 11, screenY: 11 }));
    expect(named('win.startDragging')).toEqual([]);
    pin.input.canvasMove(mouse({ screenX: 13, screenY: 10 }));
    expect(named('win.startDragging')).toEqual([[]]);
  });

  it('the middle button resets the view and closes the menu', async () => {
    const { pin } = await started();
    pin.view.zoomBy(1.08);
    pin.state.menu.open = true;
    const e = mouse({ button: 1 });
    pin.input.canvasDown(e);
    expect(pin.state.view.zoom).toBe(1);
    expect(pin.state.menu.open).toBe(false);
    expect(e.preventDefault).toHaveBeenCalled();
  });

  it('the wheel zooms, with Ctrl it fades; a colour card ignores it', async () => {
    const { pin } = await started();
    pin.input.wheel(mouse({ deltaY: -1 } as Partial<WheelEvent>) as WheelEvent);
    expect(pin.state.view.zoom).toBe(1.08);
    pin.input.wheel(mouse({ deltaY: 1, ctrlKey: true } as Partial<WheelEvent>) as WheelEvent);
    expect(pin.state.view.opacity).toBe(0.95);
    pin.state.colorMode = true;
    const e = mouse({ deltaY: -1 } as Partial<WheelEvent>) as WheelEvent;
    pin.input.wheel(e);
    expect(pin.state.view.zoom).toBe(1.08);
    expect(e.preventDefault).toHaveBeenCalled();
  });

  it('keys: Escape closes the menu first, then the pin; Shift+Escape destroys it; a colour card does not turn', async () => {
    const { pin, named } = await started();
    pin.state.menu.open = true;
    pin.input.key(key('Escape'));
    expect(pin.state.menu.open).toBe(false);
    expect(named('native.close')).toEqual([]);
    pin.input.key(key('Escape', { shiftKey: true }));
    await flush();
    expect(named('native.destroy')).toEqual([['pin-7']]);
    pin.input.key(key('2'));
    expect(pin.state.view.rotation).toBe(90);
    pin.state.colorMode = true;
    pin.input.key(key('2'));
    expect(pin.state.view.rotation).toBe(90);
  });

  it('the context menu opens at the pointer, and an entry closes it before it runs', async () => {
    const { pin } = await started();
    pin.input.contextMenu(mouse({ clientX: 30, clientY: 40 }));
    expect(pin.state.menu).toEqual({ open: true, x: 30, y: 40 });
    const seen: boolean[] = [];
    pin.input.runMenu(() => seen.push(pin.state.menu.open));
    expect(seen).toEqual([false]);
  });

  it('follows the window’s keys until stopped', async () => {
    const target = new EventTarget();
    const fake = fakePinHost();
    const pin = pinController(fake.host);
    const stop = pin.mount(target as unknown as Window);
    await flush();
    target.dispatchEvent(Object.assign(new Event('keydown'), { key: '2', ctrlKey: false, metaKey: false, shiftKey: false }));
    expect(pin.state.view.rotation).toBe(90);
    stop();
    target.dispatchEvent(Object.assign(new Event('keydown'), { key: '2', ctrlKey: false, metaKey: false, shiftKey: false }));
    expect(pin.state.view.rotation).toBe(90);
  });
});
