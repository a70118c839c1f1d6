// The annotator page store: the one reactive record the overlay and editor pages, their
// capture and annotation engine and every bar and panel read and write. Each page gets its
// own instance when it first loads this module.
import { reactive } from 'vue';

import { translate } from '../i18n/catalog';
import { DEFAULT_COLOR, type StepTypeKey, type StepVariantKey, type ToolKey } from './annotator-tables';
import { loadRecentEmojis, saveRecentEmojis, withRecentEmoji } from './recent-emojis';

export interface Rect { x: number; y: number; w: number; h: number }
export interface MonitorRect { left: number; top: number; width: number; height: number }
export interface Position { left: number; top: number }
export interface Point { x: number; y: number }

export type CaptureTab = 'shot' | 'rec' | 'gif' | 'long' | 'qrcode';

export interface QrResult { text: string; isUrl: boolean; center: { xRatio: number; yRatio: number } }
export interface QrHistoryEntry { text: string; isUrl: boolean; time: string }
export interface OcrLine { text: string; left: number; top: number; width: number; height: number; x: number; y: number; w: number; h: number }
export interface OcrRange { line: number; start: number; end: number }
export interface AudioDevice { id: string; name: string; kind: string; is_default: boolean }

export const initialQr = () => ({
  show: false, image: '', imgW: 0, imgH: 0,
  results: [] as QrResult[], selected: -1, center: null as Point | null, history: [] as QrHistoryEntry[],
});

export const initialOcr = () => ({
  show: false, showPanel: false, showLineNos: true, imgW: 0, imgH: 0,
  lines: [] as OcrLine[], hot: [] as number[], ranges: [] as OcrRange[], selSide: null as 'left' | 'right' | null,
  lite: false, dragging: false, processing: false,
  sel: { x: 0, y: 0, width: 0, height: 0 }, scaleRatio: 1,
});

export const initialEscConfirm = () => ({ show: false, dontAsk: false, center: { x: 0, y: 0 } });

export const initialRecSave = () => ({
  show: false, path: '', ext: 'mp4', saved: false, center: { x: 0, y: 0 },
  cover: '', width: 0, height: 0, durationMs: 0, sizeBytes: 0, fps: 0,
});

export function createAnnotatorStore() {
  return reactive({
    // Capture phase and selection
    phase: 'select' as 'select' | 'annotate',
    tab: 'shot' as CaptureTab,
    mode: 'window' as const,
    uiaElement: false,
    showCursor: false,
    showShortcutHints: true,
    selRect: null as Rect | null,
    activeMonitor: null as MonitorRect | null,
    monitors: [] as MonitorRect[],
    showModeBar: false,

    // Tool state
    currentTool: null as ToolKey | null,
    shapeKind: 'rect' as 'rect' | 'ellipse',
    arrowKind: 'single' as 'line' | 'single' | 'plain' | 'double',
    highlighterKind: 'rect' as 'rect' | 'brush',
    curColor: DEFAULT_COLOR,
    customColor: '#4F7CFFFF',
    widths: { shape: 3, arrow: 3, pen: 3, highlighter: 3, step: 3, eraser: 30 },
    curFill: false,
    curFontSize: 24,
    curFontFamily: 'Microsoft YaHei',
    textBold: false,
    textItalic: false,
    textOutline: false,
    textUnderline: false,
    textStrike: false,
    curEmoji: '😀',
    recentEmojis: loadRecentEmojis(),
    emojiPanelOpen: false,
    stepType: 'arabic' as StepTypeKey,
    stepVariant: 'upper' as StepVariantKey,
    stepStart: 1,
    stepShape: 'circle' as 'circle' | 'rounded',
    scales: { step: 1, emoji: 1 },
    mosaicKind: 'mosaic' as 'mosaic' | 'blur',
    mosaicVal: { mosaic: 12, blur: 10 },
    magnifier: { zoom: 2, border: 'solid' as 'solid' | 'dashed' },
    aiEraseRegion: 'brush' as 'brush' | 'rect' | 'lasso',
    aiEraseActive: false,
    undoEmpty: true,
    redoEmpty: true,

    // Bars, panels and settings-derived switches
    showToolbar: false,
    showSubbar: false,
    showToolbarGrip: true,
    showAiButtons: true,
    escConfirmDisabled: false,
    toolbarPos: { left: 0, top: 0 } as Position,
    subbarPos: { left: 0, top: 0 } as Position,
    emojiPanelPos: { left: 0, top: 0 } as Position,
    recConfigBarPos: { left: 0, top: 0 } as Position,

    // Results of the actions on a selection
    qr: initialQr(),
    ocr: initialOcr(),
    aiCutout: { processing: false, resultB64: '' },
    aiErase: { processing: false },
    translate: { processing: false },
    escConfirm: initialEscConfirm(),
    aiUnsupported: { show: false, center: { x: 0, y: 0 }, dontShow: false },

    // Hints and messages
    toast: '',
    showToast: false,
    toastKind: 'info' as 'info' | 'success' | '',
    sizeHint: { show: false, text: '', left: 0, top: 0 },
    wheelHint: { show: false, text: '', left: 16, top: 16 },
    loupe: { show: false, left: 0, top: 0, coord: '(0, 0)', hex: '#------', text: '#------' },
    tipText: translate('tips.window'),
    showTip: true,
    tipCorner: false,
    showMenu: false,

    // Recording
    recording: false,
    recPaused: false,
    recTime: '00:00:00',
    micOn: true,
    spkOn: true,
    countdown: 0,
    recPhase: 'idle' as 'idle' | 'armed' | 'recording',
    recRegion: null as Rect | null,
    countdownPos: { left: 0, top: 0 } as Position,
    audioDevices: { system: [] as AudioDevice[], mic: [] as AudioDevice[] },
    curSysDev: null as string | null,
    curMicDev: null as string | null,
    sysFollowDefault: true,
    micFollowDefault: true,
    recQuality: 'hd' as 'sd' | 'hd' | 'uhd' | '4k',
    recFormat: 'mp4' as 'mp4' | 'webm',
    recFps: 30 as 30 | 60,
    gifFps: 15 as 10 | 15 | 20 | 25,
    recSave: initialRecSave(),
  });
}

export type AnnotatorStore = ReturnType<typeof createAnnotatorStore>;

export const annotatorStore: AnnotatorStore = createAnnotatorStore();

// Records a pick: the emoji moves to the front and the list is remembered.
export function pushRecentEmoji(emoji: string, store: AnnotatorStore = annotatorStore): void {
  if (!emoji) return;
  store.recentEmojis = withRecentEmoji(store.recentEmojis, emoji);
  saveRecentEmojis(store.recentEmojis);
}

export type CaptureTipName =
  | 'rect' | 'window' | 'full' | 'scroll' | 'rec' | 'gif' | 'long' | 'qrcode'
  | 'armed' | 'recStarting' | 'recordingGif' | 'recordingVideo' | 'loadFail';

// Each member reads its tip in the language current at the moment of reading.
export const captureTips: Readonly<Record<CaptureTipName, string>> = new Proxy({} as Record<CaptureTipName, string>, {
  get: (_, name) => (typeof name === 'string' ? translate(`tips.${name}`) : undefined),
});

export { loadRecentEmojis };
export * from './annotator-tables';
export { formatFileName, templateExtension, DEFAULT_FILE_NAME_TEMPLATE } from './file-name';
