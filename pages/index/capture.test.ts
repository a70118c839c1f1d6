import { describe, expect, it } from 'vitest';

import { READY, useCaptureButton } from './capture';

describe('console capture button', () => {
  it('reports success', async () => {
    const calls: string[] = [];
    const { status, capture } = useCaptureButton(async (...[cmd]) => {
      calls.push(cmd);
      return null as never;
    });
    expect(status.value).toBe(READY);
    const running = capture();
    expect(status.value).toBe('正在截图…');
    await running;
    expect(status.value).toBe('已打开标注窗口');
    expect(calls).toEqual(['start_capture']);
  });

  it('shows the error text as the command returned it, until the next click', async () => {
    let fail = true;
    const { status, capture } = useCaptureButton(async () => {
      if (fail) throw new Error('NOT_AVAILABLE: 截图尚未就绪');
      return null as never;
    });
    await capture();
    expect(status.value).toBe('截图失败：NOT_AVAILABLE: 截图尚未就绪');
    fail = false;
    await capture();
    expect(status.value).toBe('已打开标注窗口');
  });

  it('lets the last answer decide', async () => {
    const pending: Array<(ok: boolean) => void> = [];
    const { status, capture } = useCaptureButton(
      () => new Promise((resolve, reject) => pending.push((ok) => (ok ? resolve(null as never) : reject(new Error('late'))))),
    );
    const first = capture();
    const second = capture();
    pending[1](true);
    await second;
    pending[0](false);
    await first;
    expect(status.value).toBe('截图失败：late');
  });
});
