// The QR reading rules that need no page: links, the panel's title, code centres and the
// history's clock.

// A scheme the system can open: web, mail, telephone, or any name followed by "://".
const URL_START = /^(?:https?:\/\/|ftp:\/\/|mailto:|tel:|[\w-]+:\/\/)/i;

export function isQrUrl(text: string): boolean {
  return URL_START.test(text.trim());
}

// The count follows the title only when there are several codes.
export function qrTitle(t: (key: string, params?: Record<string, unknown>) => string, count: number): string {
  return t('qr.title') + (count > 1 ? t('qr.countSuffix', { n: count }) : '');
}

export interface Corner { x: number; y: number }

// Midpoint of the top-left and bottom-right corners, as fractions of the picture.
export function centreRatio(topLeft: Corner, bottomRight: Corner, width: number, height: number): { xRatio: number; yRatio: number } {
  return {
    xRatio: width > 0 ? (topLeft.x + bottomRight.x) / 2 / width : 0,
    yRatio: height > 0 ? (topLeft.y + bottomRight.y) / 2 / height : 0,
  };
}

const two = (n: number) => String(n).padStart(2, '0');

export function clockTime(d: Date): string {
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}
