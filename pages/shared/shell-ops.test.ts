import { afterEach, describe, expect, it } from 'vitest';
import { setRawTransport, setTransport, type BridgeMessage } from './bridge';
import { PATH_HEADER, shellOps } from './shell-ops';

afterEach(() => {
  setTransport(null);
  setRawTransport(null);
});

describe('file writes', () => {
  it('send the picture as the raw body, the path in its header, and no JSON', async () => {
    const json: BridgeMessage[] = [];
    const raw: [string, number[], Record<string, string>][] = [];
    setTransport(async (m) => {
      json.push(m);
      return '';
    });
    setRawTransport(async (name, body, headers) => {
      raw.push([name, [...body], headers]);
      return name === 'fs.writeNewFile' ? JSON.stringify(decodeURIComponent(headers[PATH_HEADER]).replace('.png', '_1.png')) : '';
    });
    const shell = shellOps();
    const path = '/home/用户/Pictures/截图 #1%.png';
    await expect(shell.writeNewFile(path, new Uint8Array([137, 80, 78, 71]))).resolves.toBe('/home/用户/Pictures/截图 #1%_1.png');
    await expect(shell.writeFile(path, new Uint8Array([1, 2]))).resolves.toBeUndefined();
    expect(json).toEqual([]);
    expect(raw).toEqual([
      ['fs.writeNewFile', [137, 80, 78, 71], { [PATH_HEADER]: encodeURIComponent(path) }],
      ['fs.writeFile', [1, 2], { [PATH_HEADER]: encodeURIComponent(path) }],
    ]);
    // A header value carries no text beyond Latin-1.
    expect(raw[0][2][PATH_HEADER]).toMatch(/^[\x21-\x7e]+$/);
  });

  it("reject with the shell's text", async () => {
    setRawTransport(async () => {
      throw new Error('页面无权访问此路径: /home/u/.bashrc');
    });
    await expect(shellOps().writeFile('/home/u/.bashrc', new Uint8Array([1]))).rejects.toThrow('页面无权访问此路径: /home/u/.bashrc');
  });
});
