import { describe, expect, it } from 'vitest';

import { familyOf, fillTranslation, initialTranslation, statsTotal, testFailureText } from './translate-pane';

describe('translation settings section', () => {
  it('shows the pair a translation would use and the keys as the native side sends them', () => {
    const t = initialTranslation();
    fillTranslation(t, {
      translate_provider: 'youdao', translate_source_lang: 'fr', translate_target_lang: '',
      youdao_source_lang: '', youdao_target_lang: 'ja', baidu_source_lang: 'zh', baidu_target_lang: '',
      youdao_app_key: '********', youdao_app_secret: '********', baidu_app_id: '', baidu_app_secret: '',
    });
    expect(t.provider).toBe('youdao');
    expect(t.youdao).toEqual({ source: 'fr', target: 'ja', key: '********', secret: '********' });
    expect(t.baidu).toEqual({ source: 'zh', target: 'en', key: '', secret: '' });
  });

  it('reads an unknown service as the default one and each variant as its family', () => {
    const t = initialTranslation();
    fillTranslation(t, { translate_provider: 'baidu' });
    expect(t.provider).toBe('baidu_v2');
    expect([familyOf('youdao'), familyOf('baidu_v1'), familyOf('baidu_v2')]).toEqual(['youdao', 'baidu', 'baidu']);
  });

  it('takes the total of the statistics, or none', () => {
    expect(statsTotal({ youdao: 1, total: 7, limit: 0, unlimited: true })).toBe(7);
    expect(statsTotal(null)).toBeNull();
    expect(statsTotal({ total: '7' })).toBeNull();
  });

  it('shows a failed test without its leading code', () => {
    expect(testFailureText('TRANSLATE_CREDENTIAL:百度未配置密钥')).toBe('百度未配置密钥');
    expect(testFailureText('TRANSLATE_API_ERROR:有道错误码 108')).toBe('有道错误码 108');
    expect(testFailureText('百度请求失败: timeout')).toBe('百度请求失败: timeout');
  });
});
