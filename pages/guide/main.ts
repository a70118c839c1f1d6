// The first-run tour's page.
import { startPage } from '../shared/page-start';
import GuideApp from './GuideApp.vue';
import './guide.css';

void startPage({ kind: 'guide', root: GuideApp });
