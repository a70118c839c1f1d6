// AI cut-out: the selection's part of the background replaced by the same part without its
// background. The annotations stay where they are, above the new background.
import { errorText } from '../../command';
import { translate } from '../../i18n/catalog';
import { base64Of, classifyAiFailure } from '../ai-answers';
import {
  aiToast, answerPlace, avx2Gate, BACKEND_GATE_NAMES, drawAnswerBack, showAiUnsupported, startBusyOutline, stopBusyOutline,
  transparencyBackdrop,
} from './ai-common';
import { leaveAiErase } from './ai-erase';
import { backgroundPart } from './background';
import type { AnnotationEngine } from './engine';

export async function aiCutout(eng: AnnotationEngine): Promise<void> {
  const s = eng.store;
  const sel = eng.region;
  if (!avx2Gate(eng, 'AI 抠图') || !sel) return;
  leaveAiErase(eng, true);
  const place = answerPlace(eng, sel);
  let pngBase64: string;
  try {
    pngBase64 = base64Of(backgroundPart(eng, place).toDataURL('image/png'));
  } catch (err) {
    return aiToast(eng, 'toast.cutoutFail', { msg: errorText(err) });
  }
  const epoch = eng.epoch;
  s.aiCutout.processing = true;
  startBusyOutline(eng);
  try {
    const answer = await eng.call<string>('ai_remove_bg', { pngBase64 });
    // An answer for a capture that has ended belongs to no picture on the stage.
    if (eng.epoch !== epoch) return eng.log('[AI] 抠图结果到达时截图已结束，丢弃', 'warn');
    await drawAnswerBack(eng, String(answer ?? ''), place, { clear: true, decodeFailure: '抠图结果解码失败' });
    s.aiCutout.resultB64 = String(answer);
    transparencyBackdrop(eng, true);
    eng.bump('feature.cutout');
    stopBusyOutline(eng);
    aiToast(eng, 'toast.cutoutDone', undefined, 'success');
  } catch (err) {
    stopBusyOutline(eng);
    if (eng.epoch !== epoch) return;
    const text = errorText(err);
    eng.log(`[AI] 抠图失败: ${text}`, 'warn');
    const f = classifyAiFailure('cutout', text);
    if (f.kind === 'notAvailable') aiToast(eng, 'common.notAvailable');
    else if (f.kind === 'cpu') showAiUnsupported(eng, BACKEND_GATE_NAMES.cutout);
    else if (f.kind === 'modelUnavailable') eng.actions.showToast?.(f.text || translate('toast.cutoutUnsupported'));
    else aiToast(eng, 'toast.cutoutFail', { msg: text });
  } finally {
    s.aiCutout.processing = false;
  }
}
