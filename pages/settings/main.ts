// The settings window's page.
import { startPage } from '../shared/page-start';
import Root from './Root.vue';

void startPage({ kind: 'settings', root: Root });
