// Asks the native side which language to show and switches the catalogue to it.
import { nativeCall, type CommandCall } from '../command';
import { setLocale } from './catalog';
import { resolveLanguage, type LanguageCode } from './languages';

// Completes in every case: any failure to read the preference means English.
export async function loadLanguage(call: CommandCall = nativeCall): Promise<LanguageCode> {
  let setting: unknown;
  try {
    setting = await call('get_language');
  } catch {
    return setLocale('en');
  }
  let locale = '';
  if (setting === 'system' || setting === '' || setting === null || setting === undefined) {
    try {
      const answer = await call('get_system_locale');
      locale = typeof answer === 'string' ? answer : '';
    } catch {
      locale = '';
    }
  }
  return setLocale(resolveLanguage(setting, locale));
}
