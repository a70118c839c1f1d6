// The program's own interface icons (icons/ui/), put inline into the page so that they take
// the text colour and size of where they stand and never depend on which fonts the system has.
import { defineComponent, h } from 'vue';

import caret from '../../icons/ui/caret.svg?raw';
import check from '../../icons/ui/check.svg?raw';
import close from '../../icons/ui/close.svg?raw';
import copy from '../../icons/ui/copy.svg?raw';
import save from '../../icons/ui/save.svg?raw';
import selectAll from '../../icons/ui/select-all.svg?raw';
import capture from '../../icons/ui/capture.svg?raw';
import history from '../../icons/ui/history.svg?raw';
import image from '../../icons/ui/image.svg?raw';
import info from '../../icons/ui/info.svg?raw';
import keyboard from '../../icons/ui/keyboard.svg?raw';
import lineNumbers from '../../icons/ui/line-numbers.svg?raw';
import monitor from '../../icons/ui/monitor.svg?raw';
import pin from '../../icons/ui/pin.svg?raw';
import refresh from '../../icons/ui/refresh.svg?raw';
import settings from '../../icons/ui/settings.svg?raw';
import shield from '../../icons/ui/shield.svg?raw';
import sidePanel from '../../icons/ui/side-panel.svg?raw';
import spark from '../../icons/ui/spark.svg?raw';
import swap from '../../icons/ui/swap.svg?raw';
import warning from '../../icons/ui/warning.svg?raw';
import pause from '../../icons/ui/pause.svg?raw';
import play from '../../icons/ui/play.svg?raw';
import stop from '../../icons/ui/stop.svg?raw';
import micOn from '../../icons/ui/mic-on.svg?raw';
import micOff from '../../icons/ui/mic-off.svg?raw';
import spkOn from '../../icons/ui/spk-on.svg?raw';
import spkOff from '../../icons/ui/spk-off.svg?raw';
import trash from '../../icons/ui/trash.svg?raw';
import folder from '../../icons/ui/folder.svg?raw';
import grip from '../../icons/ui/grip.svg?raw';
import video from '../../icons/ui/video.svg?raw';
import record from '../../icons/ui/record.svg?raw';
import textLarger from '../../icons/ui/text-larger.svg?raw';
import textSmaller from '../../icons/ui/text-smaller.svg?raw';
import './ui-icons.css';

export const UI_ICONS = {
  caret, check, close, copy, save, capture, history, image, info, keyboard, lineNumbers, monitor, pin, refresh, selectAll, settings,
  shield, sidePanel, spark, swap, warning, pause, play, stop, micOn, micOff, spkOn, spkOff, trash, folder, grip, video, record,
  textLarger, textSmaller,
} as const;

export type UiIconName = keyof typeof UI_ICONS;

// One icon, 1em square, in a span that lines up with the text around it.
export const UiIcon = defineComponent({
  name: 'UiIcon',
  props: { name: { type: String as () => UiIconName, required: true } },
  setup(props) {
    return () => h('span', { class: 'ui-icon', 'data-icon': props.name, innerHTML: UI_ICONS[props.name] ?? '' });
  },
});
