// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { readStored, writeStored } from './storage';

afterEach(() => {
  vi.unstubAllGlobals();
  localStorage.clear();
});

describe('page storage', () => {
  it('takes a former value over once and leaves the former key alone', () => {
    localStorage.setItem('corvexa.lastTab', 'gif');
    expect(readStored('vantrix.lastTab')).toBe('gif');
    expect(localStorage.getItem('vantrix.lastTab')).toBe('gif');
    expect(localStorage.getItem('corvexa.lastTab')).toBe('gif');
    writeStored('vantrix.lastTab', 'qrcode');
    expect(readStored('vantrix.lastTab')).toBe('qrcode');
    expect(localStorage.getItem('corvexa.lastTab')).toBe('gif');
  });

  it('prefers the new key and has no former key for the editor sidebar', () => {
    localStorage.setItem('vantrix.recFps', '60');
    localStorage.setItem('corvexa.recFps', '30');
    expect(readStored('vantrix.recFps')).toBe('60');
    localStorage.setItem('corvexa.editor.ocrSidebarWidth', '300');
    expect(readStored('vantrix.editor.ocrSidebarWidth')).toBeNull();
  });

  it('reads nothing and stores nothing when storage fails', () => {
    const denied = () => {
      throw new Error('denied');
    };
    vi.stubGlobal('localStorage', { getItem: denied, setItem: denied });
    expect(readStored('vantrix.recQuality')).toBeNull();
    expect(writeStored('vantrix.recQuality', 'sd')).toBe(false);
    vi.stubGlobal('localStorage', undefined);
    expect(readStored('vantrix.recQuality')).toBeNull();
  });
});
