// The tray's menu as a panel sees it, over the session bus: the fake panel writes a line
// "registered <bus name> ..." for each item that registers with it, the newest last.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const run = (cmd, args) => execFileSync(cmd, args, { encoding: 'utf8' });

export function trayMenu(desktopOut) {
  const trayItem = () => {
    const lines = readFileSync(desktopOut, 'utf8').split('\n').filter((l) => l.startsWith('registered '));
    return lines.length ? lines[lines.length - 1].split(' ')[2] : '';
  };
  const menuLayout = () =>
    run('gdbus', ['call', '--session', '--dest', trayItem(), '--object-path', '/MenuBar', '--method',
      'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '[]']);
  // Clicks the entry with this label, as the panel does when the user picks it.
  const clickMenu = (label) => {
    const m = menuLayout().match(new RegExp(`\\((\\d+), \\{[^}]*'label': <'${label}'>`));
    assert.ok(m, `the tray menu has "${label}"`);
    run('gdbus', ['call', '--session', '--dest', trayItem(), '--object-path', '/MenuBar', '--method',
      'com.canonical.dbusmenu.Event', '--', m[1], 'clicked', '<0>', '0']);
  };
  return { trayItem, menuLayout, clickMenu };
}
