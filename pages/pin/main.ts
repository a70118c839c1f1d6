import { startPage } from '../shared/page-start';
import PinApp from './PinApp.vue';
import './pin.css';

void startPage({ kind: 'pin', root: PinApp });
