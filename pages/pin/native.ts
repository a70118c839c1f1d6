// The pin page's commands.
import { invoke } from '../shared/bridge';
import { nativeCall, type CommandCall } from '../shared/command';
import type { PinView } from './view';

export interface PinRestore {
  x: number;
  y: number;
  scale: number;
  rotation: number;
  flip_h: boolean;
  flip_v: boolean;
  opacity: number;
}

export interface PastePayload {
  kind: 'image' | 'text' | 'color' | string;
  text?: string;
  hex?: string;
  restore?: PinRestore;
}

export type PinNative = ReturnType<typeof pinNative>;

export function pinNative(call: CommandCall = nativeCall) {
  return {
    pasteContent: (label: string) => call<PastePayload>('get_paste_content', { label }),
    cardExpanded: () => call<boolean>('get_color_card_expanded'),
    setCardExpanded: (expanded: boolean) => call('set_color_card_expanded', { expanded }),
    place: (label: string, cx: number, cy: number, wCss: number, hCss: number) => call('place_pin', { label, cx, cy, wCss, hCss }),
    placeAt: (label: string, x: number, y: number, wCss: number, hCss: number) => call('place_pin_at', { label, x, y, wCss, hCss }),
    close: (label: string, baseW: number, baseH: number, x: number, y: number, v: PinView) =>
      call('close_pin', { label, baseW, baseH, x, y, scale: v.zoom, rotation: v.rotation, flipH: v.flipH, flipV: v.flipV, opacity: v.opacity }),
    destroy: (label: string) => call('destroy_pin', { label }),
    copyPicture: (rgba: Uint8ClampedArray, width: number, height: number) =>
      invoke('set_clipboard_image_raw', rgba, { 'x-img-w': String(width), 'x-img-h': String(height) }),
  };
}
