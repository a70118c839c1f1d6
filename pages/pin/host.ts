// What the pin's behaviour needs from around it: the native commands, its own window, the
// shell's dialogs and files, the texts, its pictures and the page. Tests hand in fakes;
// browser-host.ts gives the real ones.
import type { Translate } from '../shared/i18n/catalog';
import type { OwnWindow, ShellOps } from '../shared/shell-ops';
import type { PinNative } from './native';
import type { PinState, Size } from './state';
import type { TextPicture } from './text-picture';

export interface PinPictures {
  load(url: string): Promise<HTMLImageElement>;
  hasTransparency(img: HTMLImageElement): boolean;
  text(text: string, fontFamily: string, dpr: number): TextPicture;
  // The picture at its natural size, as RGBA pixels and as PNG bytes; both throw.
  rgba(img: HTMLImageElement): { data: Uint8ClampedArray; width: number; height: number };
  png(img: HTMLImageElement): Uint8Array;
}

export interface PinPage {
  search(): string;
  dpr(): number;
  innerSize(): Size; // CSS pixels
  fontFamily(): string;
  now(): number;
  paint(s: PinState): void;
  // The colour card's size once the page has drawn its latest state.
  measureCard(): Promise<Size>;
}

export interface PinHost {
  native: PinNative;
  win: OwnWindow;
  shell: ShellOps;
  t: Translate;
  pictures: PinPictures;
  page: PinPage;
}
