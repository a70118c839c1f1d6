// A window whose page is not built yet: says so, and carries the bridge so that the
// window takes part in calls and events like every other page.
import { op } from '../shared/bridge';
import './placeholder.css';

const root = document.getElementById('app');
const kind = document.documentElement.dataset.kind ?? '';
if (root) {
  const title = document.createElement('h1');
  title.textContent = 'Vantrix';
  const note = document.createElement('p');
  note.textContent = `${kind} — this window's page is not available yet.`;
  root.append(title, note);
}
void op<string>('window.label')
  .then((label) => {
    document.title = `Vantrix — ${label}`;
  })
  .catch(() => {});
