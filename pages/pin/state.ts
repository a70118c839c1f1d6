// The pin page's state in one reactive record: the component draws it, the actions change it.
import { reactive } from 'vue';

import { pinParams, type PinParams } from './params';
import { displayedSize, initialView, type PinView } from './view';

export interface Size {
  w: number;
  h: number;
}

export interface PinState {
  params: PinParams;
  pictureUrl: string;
  view: PinView;
  base: Size; // the content at zoom 1, in CSS pixels
  picture: HTMLImageElement | null;
  hasAlpha: boolean;
  colorMode: boolean;
  color: string;
  cardExpanded: boolean;
  thumbnail: { on: boolean; savedZoom: number };
  menu: { open: boolean; x: number; y: number };
  indicator: { text: string; shown: boolean };
  hover: boolean;
  // The glow of a new pin, then its plain shadow.
  phase: 'entrance' | 'static';
}

// `search` is the page's address query; the pin's own label joins once its window answers.
export function createPinState(search = ''): PinState {
  return reactive({
    params: pinParams(search, ''),
    pictureUrl: '',
    view: initialView(),
    base: { w: 0, h: 0 },
    picture: null,
    hasAlpha: false,
    colorMode: false,
    color: '#000000',
    cardExpanded: false,
    thumbnail: { on: false, savedZoom: 1 },
    menu: { open: false, x: 0, y: 0 },
    indicator: { text: '', shown: false },
    hover: false,
    phase: 'entrance',
  }) as PinState;
}

// The window's content size for the current view.
export const displaySize = (s: PinState): Size => displayedSize(s.base.w, s.base.h, s.view);

// Colour cards neither zoom, fade, turn nor mirror.
export const viewable = (s: PinState): boolean => !s.colorMode;
