// The fonts an emoji is drawn with, in the picker and on the canvas alike. Left to the UI font
// ("Microsoft YaHei" falls back to DejaVu Sans here), the picker would show the outline
// smileys of a text font while the stamp, in the canvas's own fallback, is in colour.
export const EMOJI_FONT_FAMILY = "'Noto Color Emoji', 'Apple Color Emoji', 'Segoe UI Emoji', 'Twemoji Mozilla', sans-serif";

// The same as an element's style, for the picker's buttons.
export const EMOJI_FONT_STYLE = { fontFamily: EMOJI_FONT_FAMILY };
