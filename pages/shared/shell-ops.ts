// The shell's page-side operations that outputs and the pin page use: dialogs, files and the
// calling page's own window. Tests hand in their own `op`.
import { op as bridgeOp, rawOp as bridgeRawOp } from './bridge';
import type { PageOpName, RawPageOpName } from './generated/commands';

export type OpCall = <T = unknown>(name: PageOpName, args?: Record<string, unknown>) => Promise<T>;
export type RawOpCall = <T = unknown>(name: RawPageOpName, body: Uint8Array, headers: Record<string, string>) => Promise<T>;

// The header that names the file of a raw-body write; percent-encoded, as a header carries
// no text beyond Latin-1.
export const PATH_HEADER = 'x-path';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface ShellOps {
  saveDialog(defaultPath: string, filters: DialogFilter[]): Promise<string | null>;
  messageDialog(message: string, title: string, kind?: 'info' | 'warning' | 'error'): Promise<void>;
  // Replaces the file whole (the user chose it, the dialog asked about replacing).
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
  // Never replaces a file; answers the path written (a counter joins a taken name).
  writeNewFile(path: string, bytes: Uint8Array): Promise<string>;
}

// Picture bytes go as the raw body of the call, never as base64 inside JSON: the shell would
// have to take a text of tens of megabytes apart on its main thread.
export function shellOps(op: OpCall = bridgeOp, rawOp: RawOpCall = bridgeRawOp): ShellOps {
  const pathHeader = (path: string) => ({ [PATH_HEADER]: encodeURIComponent(path) });
  return {
    saveDialog: (defaultPath, filters) => op<string | null>('dialog.save', { defaultPath, filters }),
    messageDialog: async (message, title, kind = 'error') => {
      await op('dialog.message', { message, title, kind });
    },
    writeFile: async (path, bytes) => {
      await rawOp('fs.writeFile', bytes, pathHeader(path));
    },
    writeNewFile: (path, bytes) => rawOp<string>('fs.writeNewFile', bytes, pathHeader(path)),
  };
}

export interface PhysicalPoint {
  x: number;
  y: number;
}

// The calling page's own window.
export interface OwnWindow {
  label(): Promise<string>;
  scaleFactor(): Promise<number>;
  outerPosition(): Promise<PhysicalPoint>;
  setLogicalSize(width: number, height: number): Promise<void>;
  setLogicalPosition(x: number, y: number): Promise<void>;
  startDragging(): Promise<void>;
  close(): Promise<void>;
}

export function ownWindow(op: OpCall = bridgeOp): OwnWindow {
  return {
    label: () => op<string>('window.label'),
    scaleFactor: () => op<number>('window.scaleFactor'),
    outerPosition: () => op<PhysicalPoint>('window.outerPosition'),
    setLogicalSize: async (width, height) => {
      await op('window.setSize', { width: Math.max(1, Math.round(width)), height: Math.max(1, Math.round(height)) });
    },
    setLogicalPosition: async (x, y) => {
      await op('window.setPosition', { x: Math.round(x), y: Math.round(y) });
    },
    startDragging: async () => {
      await op('window.startDragging');
    },
    close: async () => {
      await op('window.close');
    },
  };
}
