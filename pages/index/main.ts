// The console page: fixed texts, one capture button, a status line. It has no message
// tables, theme or font handling and listens to no event.
import { createApp } from 'vue';

import App from './App.vue';
import './console.css';

createApp(App).mount('#app');
