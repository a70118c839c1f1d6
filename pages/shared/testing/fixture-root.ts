// A page built on the page foundation for browser and end-to-end tests: it starts like the
// page of the given kind and shows a few messages, a themed panel and a kit button.
import { computed, defineComponent, h, onMounted, type App } from 'vue';
import { NButton, NConfigProvider } from 'naive-ui';

import { useI18n } from '../i18n/catalog';
import { startPage, type PageKind } from '../page-start';
import { kitLocale, kitRtl, kitTheme, kitThemeOverrides } from '../theme/kit';
import { followResolvedTheme, resolvedTheme } from '../theme/theme';

export function startFixture(kind: PageKind): Promise<App> {
  const followsTheme = kind === 'annotator' || kind === 'settings' || kind === 'custom-shot';
  const Root = defineComponent({
    setup() {
      const { t, locale } = useI18n();
      onMounted(() => {
        if (followsTheme) followResolvedTheme();
      });
      const label = computed(() => `${kind} · ${locale.value} · ${resolvedTheme.value}`);
      return () =>
        h(NConfigProvider, { theme: kitTheme.value, themeOverrides: kitThemeOverrides, rtl: kitRtl.value, locale: kitLocale.value }, () =>
          h('main', { class: 'panel', id: 'panel' }, [
            h('h1', { id: 'title' }, t('settings.title')),
            h('p', { id: 'label' }, label.value),
            h('p', { id: 'illegal' }, t('recsave.illegalName')),
            h('p', { id: 'count' }, t('qr.history', { n: 3 })),
            h(NButton, { type: 'primary', id: 'kit-button' }, () => t('common.ok')),
          ]),
        );
    },
  });
  return startPage({ kind, root: Root });
}
