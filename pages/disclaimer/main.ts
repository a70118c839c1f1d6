// The notice's page.
import { startPage } from '../shared/page-start';
import DisclaimerApp from './DisclaimerApp.vue';

void startPage({ kind: 'disclaimer', root: DisclaimerApp });
