// The overlay page: kept loaded in the hidden overlay window, it turns each capture into the
// frozen desktop on the screen.
import { mountPresenter } from './present/mount';

const root = document.getElementById('app') ?? document.body;
document.documentElement.style.cssText = 'margin:0;overflow:hidden;background:transparent';
document.body.style.cssText = 'margin:0;overflow:hidden;background:transparent';
mountPresenter(root);
