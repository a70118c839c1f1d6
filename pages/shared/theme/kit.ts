// The component kit's configuration for the pages that use its provider: its light or dark
// theme from the resolved page theme, the brand colours, and right-to-left styles while
// Arabic is shown.
import { computed } from 'vue';
import type { ConfigProviderProps } from 'naive-ui';
import {
  darkTheme,
  lightTheme,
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
