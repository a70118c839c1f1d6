// Copies a text with the page's clipboard, or, where the page may not write it, through a
// hidden text area and the page's copy command.
export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    /* falls back below */
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.style.cssText = 'position:fixed;top:0;left:0;opacity:0;pointer-events:none;';
  document.body.append(area);
  area.select();
  try {
    document.execCommand('copy');
  } catch {
    /* ignored */
  }
  area.remove();
}
