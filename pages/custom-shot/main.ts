// The custom-shot window's page.
import { startPage } from '../shared/page-start';
import CustomShotApp from './CustomShotApp.vue';

void startPage({ kind: 'custom-shot', root: CustomShotApp });
