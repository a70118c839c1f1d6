// The card after a capture where notifications cannot open the editor.
import { startPage } from '../shared/page-start';
import NotifyGuideApp from './NotifyGuideApp.vue';
import './notify-guide.css';

void startPage({ kind: 'notify-guide', root: NotifyGuideApp });
