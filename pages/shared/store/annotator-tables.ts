// The constant tables the tool bar, option bar, emoji panel and translation settings are
// built from.
import { BAIDU_LANGUAGES, YOUDAO_LANGUAGES, type TranslationLanguage } from './translation-languages';

export type ToolKey = 'shape' | 'arrow' | 'pen' | 'highlighter' | 'mosaic' | 'text' | 'step' | 'emoji' | 'magnifier' | 'eraser';

// Also the tool bar's order and the order of the Alt+digit keys.
export const TOOLS: readonly ToolKey[] = ['shape', 'arrow', 'pen', 'highlighter', 'mosaic', 'text', 'step', 'emoji', 'magnifier', 'eraser'];

// Two rows of ten.
export const PALETTE: readonly string[] = [
  '#000000', '#7F7F7F', '#880015', '#ED1C24', '#FF7F27', '#FFF200', '#22B14C', '#00A2E8', '#3F48CC', '#A349A4',
  '#FFFFFF', '#C3C3C3', '#B97A57', '#FFAEC9', '#FFC90E', '#EFE4B0', '#B5E61D', '#99D9EA', '#7092BE', '#C8BFE7',
];
export const DEFAULT_COLOR = '#ED1C24';

export const DEFAULT_RECENT_EMOJIS: readonly string[] = [
  '😀', '😂', '😍', '👍', '👎', '❤️', '🔥', '⭐', '✅', '❌', '❓', '💡', '⚠️', '🎉', '👀', '🚀',
];

export const QUICK_EMOJIS: readonly string[] = [
  '😀', '😃', '😄', '😁', '😆', '😅', '🤣', '😂', '🙂', '😉', '😊', '😍', '😘', '😗', '😜', '🤪', '🤗', '🤔', '🤐', '😐',
  '😏', '🙄', '😴', '😌', '😔', '😪', '😷', '🥴', '😵', '🤯', '🥳', '😎', '🤓', '😭', '😤', '😠', '😡', '🥺', '😱', '😨',
  '👍', '👎', '👌', '✌️', '🤞', '👏', '🙏', '💪', '👀', '❤️', '💔', '💯', '🔥', '⭐', '🌟', '✨', '🎉', '🎊', '✅', '❌',
  '❓', '❗', '⚠️', '💡', '🚀', '💥', '🎯', '🏆', '👑', '💰', '🔒', '📌', '📎', '✏️', '🔍', '⏰', '☀️', '🌈', '💧', '🍀',
];

export type SubbarSection =
  | 'width' | 'shapeKind' | 'fill' | 'color' | 'arrowKind' | 'highlighterKind' | 'stepType'
  | 'magnifier' | 'mosaic' | 'text' | 'font' | 'emoji' | 'aiEraseRegion';

// A tool without an entry (the eraser, or no tool) has no option bar; aiErase applies
// while AI-erase marking is active.
export const SUBBAR_SECTIONS: Readonly<Partial<Record<ToolKey | 'aiErase', readonly SubbarSection[]>>> = {
  shape: ['width', 'shapeKind', 'fill', 'color'],
  arrow: ['width', 'arrowKind', 'color'],
  pen: ['width', 'color'],
  highlighter: ['width', 'highlighterKind', 'color'],
  step: ['stepType', 'color'],
  magnifier: ['magnifier', 'color'],
  mosaic: ['mosaic'],
  text: ['text', 'font', 'color'],
  emoji: ['emoji'],
  aiErase: ['aiEraseRegion'],
};

export type StepTypeKey = 'arabic' | 'letter' | 'roman' | 'cjk' | 'greek' | 'cjkUpper' | 'ganzhi';
export type StepVariantKey = 'upper' | 'lower' | 'gan' | 'zhi';

export interface StepVariant {
  key: StepVariantKey;
  button: string;
  tip: string;
}

export interface StepType {
  key: StepTypeKey;
  button: string;
  icon: string;
  tip: string;
  preview: string;
  variants: readonly StepVariant[];
}

export const STEP_TYPES: readonly StepType[] = [
  { key: 'arabic', button: '8', icon: 'stepArabic', tip: '阿拉伯数字', preview: '1 2 3 4 5', variants: [] },
  {
    key: 'letter', button: 'A', icon: 'stepLetter', tip: '英文字母', preview: 'A B C / a b c',
    variants: [{ key: 'upper', button: 'A', tip: '大写 A–Z' }, { key: 'lower', button: 'a', tip: '小写 a–z' }],
  },
  {
    key: 'roman', button: 'Ⅲ', icon: 'stepRoman', tip: '罗马数字', preview: 'Ⅰ Ⅱ Ⅲ Ⅳ Ⅴ',
    variants: [{ key: 'upper', button: 'Ⅰ', tip: '大写 Ⅰ Ⅱ Ⅲ' }, { key: 'lower', button: 'ⅰ', tip: '小写 ⅰ ⅱ ⅲ' }],
  },
  { key: 'cjk', button: '汉', icon: 'stepCjk', tip: '中文数字', preview: '一 二 三 四 五', variants: [] },
  {
    key: 'greek', button: 'α', icon: 'stepGreek', tip: '希腊字母', preview: 'α β γ / Α Β Γ',
    variants: [{ key: 'upper', button: 'Α', tip: '大写 Α Β Γ' }, { key: 'lower', button: 'α', tip: '小写 α β γ' }],
  },
  { key: 'cjkUpper', button: '壹', icon: 'stepCjkUpper', tip: '中文大写', preview: '壹 贰 叁 肆 伍', variants: [] },
  {
    key: 'ganzhi', button: '甲', icon: 'stepGanzhi', tip: '天干地支', preview: '甲 乙 丙 / 子 丑 寅',
    variants: [{ key: 'gan', button: '甲', tip: '天干 甲 乙 丙' }, { key: 'zhi', button: '子', tip: '地支 子 丑 寅' }],
  },
];

// The tool tip of a step-type button.
export function stepTypeTooltip(type: StepType): string {
  return `${type.tip}：${type.preview}`;
}

// Choosing a step type resets its variant to this one.
export function defaultStepVariant(type: StepTypeKey): StepVariantKey {
  return type === 'ganzhi' ? 'gan' : 'upper';
}

export const STEP_SHAPES = [
  { key: 'circle', button: '●', icon: 'ellipse', tip: '圆形' },
  { key: 'rounded', button: '▢', icon: 'rect', tip: '圆角矩形' },
] as const;

export const TEXT_FONTS: ReadonlyArray<{ label: string; value: string }> = [
  { label: '微软雅黑', value: 'Microsoft YaHei' },
  { label: '宋体', value: 'SimSun' },
  { label: '黑体', value: 'SimHei' },
  { label: '楷体', value: 'KaiTi' },
  { label: '仿宋', value: 'FangSong' },
  { label: 'Arial', value: 'Arial' },
  { label: 'Times', value: 'Times New Roman' },
  { label: 'Consolas', value: 'Consolas' },
];

export const TEXT_SIZES: readonly number[] = [12, 14, 16, 18, 20, 24, 28, 32, 40, 48, 64];

export const RANGES = {
  mosaic: { min: 5, max: 50, default: 12 },
  blur: { min: 1, max: 40, default: 10 },
  magnifierZoom: { min: 1.5, max: 5, default: 2, step: 0.1 },
  width: { min: 1, max: 50 },
  eraserWidth: { min: 6, max: 80 },
  fontSize: { min: 8, max: 200 },
  stampScale: { min: 0.3, max: 8 },
  // An upper bound keeps labels short and cheap: the roman form grows by one letter per
  // thousand, and the Chinese forms have no group name past 亿.
  stepStart: { min: 1, max: 99999 },
} as const;

export type ProviderId = 'youdao' | 'baidu_v2' | 'baidu_v1';

export interface TranslationProvider {
  id: ProviderId;
  name: string; // built-in name; the shown one is settings.ai.providers.<id>
  languages: readonly TranslationLanguage[];
  color: string;
}

export const TRANSLATION_PROVIDERS: readonly TranslationProvider[] = [
  { id: 'youdao', name: '有道翻译', languages: YOUDAO_LANGUAGES, color: '#E60012' },
  { id: 'baidu_v2', name: '百度图片翻译 V2.0', languages: BAIDU_LANGUAGES, color: '#2932E1' },
  { id: 'baidu_v1', name: '百度图片翻译', languages: BAIDU_LANGUAGES, color: '#4E8CFF' },
];

// The message settings.ai.langs.<code> when there is one, else the built-in English name
// for an English page and the Chinese name otherwise.
export function translationLanguageLabel(
  lang: TranslationLanguage,
  uiLanguage: string,
  message: (key: string) => string | undefined,
): string {
  return message(`settings.ai.langs.${lang.code}`) ?? (uiLanguage === 'en' ? lang.en : lang.zh);
}

export const annotatorTables = {
  tools: TOOLS,
  palette: PALETTE,
  defaultColor: DEFAULT_COLOR,
  defaultRecentEmojis: DEFAULT_RECENT_EMOJIS,
  quickEmojis: QUICK_EMOJIS,
  subbarSections: SUBBAR_SECTIONS,
  stepTypes: STEP_TYPES,
  stepShapes: STEP_SHAPES,
  textFonts: TEXT_FONTS,
  textSizes: TEXT_SIZES,
  ranges: RANGES,
  translationProviders: TRANSLATION_PROVIDERS,
  youdaoLanguages: YOUDAO_LANGUAGES,
  baiduLanguages: BAIDU_LANGUAGES,
} as const;
