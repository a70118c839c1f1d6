// The shell's page-side operations that outputs and the pin page use: dialogs, files and the
// calling page's own window. Tests hand in their own `op`.
import { op as bridgeOp } from './bridge';
import { bytesToBase64 } from './outputs/encode';

export type OpCall = <T = unknown>(name: string, args?: Record<string, unknown>) => Promise<T>;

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

export function shellOps(op: OpCall = bridgeOp): ShellOps {
  return {
    saveDialog: (defaultPath, filters) => op<string | null>('dialog.save', { defaultPath, filters }),
    messageDialog: async (message, title, kind = 'error') => {
      await op('dialog.message', { message, title, kind });
    },
    writeFile: async (path, bytes) => {
      await op('fs.writeFile', { path, base64: bytesToBase64(bytes) });
    },
    writeNewFile: (path, bytes) => op<string>('fs.writeNewFile', { path, base64: bytesToBase64(bytes) }),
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
