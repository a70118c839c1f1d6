// Picture formats of saved captures, chosen by the file's extension, and the names and
// paths of saved files.
import { formatFileName, templateExtension } from '../store/file-name';

export interface ImageFormat {
  name: string;
  mime: string;
}

export const IMAGE_FORMATS: Readonly<Record<string, ImageFormat>> = {
  png: { name: 'PNG', mime: 'image/png' },
  jpg: { name: 'JPEG', mime: 'image/jpeg' },
  jpeg: { name: 'JPEG', mime: 'image/jpeg' },
  webp: { name: 'WebP', mime: 'image/webp' },
  bmp: { name: 'BMP', mime: 'image/bmp' },
};

export const SAVE_FILTERS = [
  { name: 'PNG (*.png)', extensions: ['png'] },
  { name: 'JPEG (*.jpg; *.jpeg)', extensions: ['jpg', 'jpeg'] },
  { name: 'WebP (*.webp)', extensions: ['webp'] },
  { name: 'BMP (*.bmp)', extensions: ['bmp'] },
];

export function isKnownExtension(ext: string): boolean {
  return Object.prototype.hasOwnProperty.call(IMAGE_FORMATS, ext);
}

// Lower-cased; an empty or unknown extension encodes as PNG.
export function formatOf(ext: string): ImageFormat {
  const e = ext.toLowerCase();
  return isKnownExtension(e) ? IMAGE_FORMATS[e] : IMAGE_FORMATS.png;
}

// The last component of a path.
export function baseName(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

// The extension of a chosen file (after the last "." of its name, lower-cased): the
// template's when the name has none, "png" for one that is not a picture format.
export function chosenExtension(path: string, fallback: string): string {
  const name = baseName(path);
  const dot = name.lastIndexOf('.');
  if (dot < 0) return fallback;
  const ext = name.slice(dot + 1).toLowerCase();
  return isKnownExtension(ext) ? ext : 'png';
}

// The extension the bytes are written in: a picture format's own, else "png".
export function encodedExtension(ext: string): string {
  const e = ext.toLowerCase();
  return isKnownExtension(e) ? e : 'png';
}

// A name whose extension does not match the format written gets that format's extension in
// its place, so that the bytes always match the name ("shot.gif" → "shot.png"). A name
// without an extension stays as it is. An extension is the letters and digits after the last
// "." with at least one letter among them: a dot before a number or before other characters
// belongs to the name ("v1.2_103045", "Shot_2025.01.15"), whose time must not be cut off.
export function nameForFormat(name: string, ext: string): string {
  const base = baseName(name);
  const dot = base.lastIndexOf('.');
  if (dot < 0 || !/^[0-9]*[a-z][a-z0-9]*$/i.test(base.slice(dot + 1))) return name;
  const named = base.slice(dot + 1).toLowerCase();
  if (isKnownExtension(named) && formatOf(named).mime === formatOf(ext).mime) return name;
  return name.slice(0, name.length - base.length + dot) + '.' + ext;
}

// What a save into a folder writes under the template: the name expanded at `now` and the
// format of its bytes, whose extension the name carries. A name without a picture's extension
// ("shot", "Shot_2025.01.15") gets the format's: the program writes into the save folders only
// under a picture's name, and every such save would be refused.
export function templateSave(template: string | null | undefined, now: Date = new Date()): { name: string; ext: string } {
  const ext = encodedExtension(templateExtension(template));
  const name = nameForFormat(formatFileName(template, now), ext);
  const dot = name.lastIndexOf('.');
  const named = dot > 0 && isKnownExtension(name.slice(dot + 1).toLowerCase());
  return { name: named ? name : `${name}.${ext}`, ext };
}

// Whether the user named the file themselves: false only for "Vantrix_<anything>.<ext>".
export function isCustomizedName(path: string, ext: string): boolean {
  const name = baseName(path).toLowerCase();
  return !(name.startsWith('vantrix_') && name.endsWith('.' + ext.toLowerCase()) && name.length >= 'vantrix_.'.length + ext.length);
}

// Folder and name joined with this system's separator; trailing separators of the folder
// are dropped, an empty folder gives the bare name.
export function joinPath(folder: string, name: string): string {
  if (folder === '') return name;
  return folder.replace(/\/+$/, '') + '/' + name;
}
