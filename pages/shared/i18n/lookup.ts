// Message lookup: a key names a leaf text in a language's table; {name} placeholders are
// filled and every other character is kept exactly as written (no plural bars, no link
// syntax, no escapes).

export type MessageTree = { [segment: string]: string | MessageTree };
export type MessageArgs = Record<string, unknown>;

export function leafText(table: MessageTree | undefined, key: string): string | undefined {
  let node: string | MessageTree | undefined = table;
  for (const segment of key.split('.')) {
    if (node === undefined || typeof node === 'string' || !Object.prototype.hasOwnProperty.call(node, segment)) {
      return undefined;
    }
    node = node[segment];
  }
  return typeof node === 'string' ? node : undefined;
}

function plainDecimal(n: number): string {
  const s = String(n);
  if (!/e/i.test(s)) return s;
  return n.toLocaleString('en-US', { useGrouping: false, maximumFractionDigits: 20 });
}

function isPlainObject(v: object): boolean {
  const proto = Object.getPrototypeOf(v);
  return proto === Object.prototype || proto === null;
}

function argumentText(value: unknown): string {
  if (value === undefined || value === null || value === '') return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number') return plainDecimal(value);
  if (typeof value === 'object' && (Array.isArray(value) || isPlainObject(value))) {
    return JSON.stringify(value, null, 2);
  }
  return String(value);
}

export function fillPlaceholders(text: string, args: MessageArgs = {}): string {
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (_, name: string) =>
    argumentText(Object.prototype.hasOwnProperty.call(args, name) ? args[name] : undefined),
  );
}

// The current language's text, else English, else the key itself.
export function lookupMessage(
  tables: Partial<Record<string, MessageTree>>,
  language: string,
  fallback: string,
  key: string,
  args?: MessageArgs,
): string {
  const text = leafText(tables[language], key) ?? leafText(tables[fallback], key);
  return text === undefined ? key : fillPlaceholders(text, args);
}
