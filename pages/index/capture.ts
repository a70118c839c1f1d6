// The console's one action: start a capture and tell how it went. Every click starts its
// own call; whichever answer comes last decides the status.
import { ref } from 'vue';

import { nativeCall, type CommandCall } from '../shared/command';

export const READY = '就绪';

export function useCaptureButton(call: CommandCall = nativeCall) {
  const status = ref(READY);
  async function capture(): Promise<void> {
    status.value = '正在截图…';
    try {
      await call('start_capture');
      status.value = '已打开标注窗口';
    } catch (err) {
      status.value = `截图失败：${err instanceof Error ? err.message : String(err)}`;
    }
  }
  return { status, capture };
}
