// The overlay page: kept loaded in the hidden overlay window, it turns each capture into the
// frozen desktop on the screen and lets the user choose and annotate a region of it.
import { startPage } from '../shared/page-start';
import OverlayApp from './shell/OverlayApp.vue';

void startPage({ kind: 'annotator', root: OverlayApp });
