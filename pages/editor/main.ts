// The image editor page: the annotation engine over one picture file.
import { startPage } from '../shared/page-start';
import EditorApp from './EditorApp.vue';

void startPage({ kind: 'editor', root: EditorApp });
