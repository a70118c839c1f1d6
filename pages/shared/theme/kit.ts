// The component kit's configuration for the pages that use its provider: its light or dark
// theme from the resolved page theme, the brand colours, right-to-left styles while Arabic is
// shown, and the kit's own texts (an empty field's "Please Input", a list's "Please Select")
// in the UI language.
import { computed } from 'vue';
import type { ConfigProviderProps } from 'naive-ui';
import {
  arDZ,
  darkTheme,
  deDE,
  enUS,
  esES,
  frFR,
  itIT,
  jaJP,
  koKR,
  lightTheme,
  nlNL,
  plPL,
  ptBR,
  ruRU,
  svSE,
  zhCN,
  zhTW,
  type NLocale,
  type GlobalThemeOverrides,
  unstableAlertRtl,
  unstableAvatarGroupRtl,
  unstableBadgeRtl,
  unstableButtonGroupRtl,
  unstableButtonRtl,
  unstableCardRtl,
  unstableCheckboxRtl,
  unstableCollapseRtl,
  unstableCollapseTransitionRtl,
  unstableDataTableRtl,
  unstableDialogRtl,
  unstableDrawerRtl,
  unstableDynamicInputRtl,
  unstableFlexRtl,
  unstableInputNumberRtl,
  unstableInputOtpRtl,
  unstableInputRtl,
  unstableListRtl,
  unstableMessageRtl,
  unstableNotificationRtl,
  unstablePageHeaderRtl,
  unstablePaginationRtl,
  unstablePopoverRtl,
  unstableRadioRtl,
  unstableRowRtl,
  unstableScrollbarRtl,
  unstableSelectRtl,
  unstableSpaceRtl,
  unstableStatisticRtl,
  unstableStepsRtl,
  unstableTableRtl,
  unstableTabsRtl,
  unstableTagRtl,
  unstableThingRtl,
  unstableTreeRtl,
  unstableTreeSelectRtl,
  unstableUploadsRtl,
} from 'naive-ui';

import { pageI18n } from '../i18n/catalog';
import type { LanguageCode } from '../i18n/languages';
import { resolvedTheme } from './theme';

export const kitTheme = computed(() => (resolvedTheme.value === 'dark' ? darkTheme : lightTheme));

export const kitThemeOverrides: GlobalThemeOverrides = {
  common: {
    primaryColor: '#4f7cff',
    primaryColorHover: '#3b6bff',
    primaryColorPressed: '#2b4ecc',
    primaryColorSuppl: '#4f7cff',
  },
};

// The kit names each style's component loosely; the provider wants its own item type.
const RTL_STYLES = [
  unstableAlertRtl, unstableAvatarGroupRtl, unstableBadgeRtl, unstableButtonGroupRtl, unstableButtonRtl,
  unstableCardRtl, unstableCheckboxRtl, unstableCollapseRtl, unstableCollapseTransitionRtl,
  unstableDataTableRtl, unstableDialogRtl, unstableDrawerRtl, unstableDynamicInputRtl, unstableFlexRtl,
  unstableInputNumberRtl, unstableInputOtpRtl, unstableInputRtl, unstableListRtl, unstableMessageRtl,
  unstableNotificationRtl, unstablePageHeaderRtl, unstablePaginationRtl, unstablePopoverRtl,
  unstableRadioRtl, unstableRowRtl, unstableScrollbarRtl, unstableSelectRtl, unstableSpaceRtl,
  unstableStatisticRtl, unstableStepsRtl, unstableTableRtl, unstableTabsRtl, unstableTagRtl,
  unstableThingRtl, unstableTreeRtl, unstableTreeSelectRtl, unstableUploadsRtl,
] as unknown as NonNullable<ConfigProviderProps['rtl']>;

export const kitRtl = computed(() => (pageI18n.locale.value === 'ar' ? RTL_STYLES : undefined));

const KIT_LOCALES: Record<LanguageCode, NLocale> = {
  en: enUS,
  'zh-CN': zhCN,
  'zh-TW': zhTW,
  ja: jaJP,
  'pt-BR': ptBR,
  es: esES,
  de: deDE,
  fr: frFR,
  it: itIT,
  ko: koKR,
  ru: ruRU,
  ar: arDZ,
  nl: nlNL,
  pl: plPL,
  sv: svSE,
};

export const kitLocale = computed(() => KIT_LOCALES[pageI18n.locale.value] ?? enUS);
