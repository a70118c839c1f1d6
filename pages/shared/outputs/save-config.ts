// The save configuration as the outputs read it, afresh for every save.
import type { CommandCall } from '../command';
import { DEFAULT_FILE_NAME_TEMPLATE } from '../store/file-name';

export interface SaveConfig {
  quality: number;
  name_template: string;
  remember_ext: boolean;
  quick_dir: string;
  quick_notify: boolean;
  auto_enabled: boolean;
  auto_dir: string;
}

export const FALLBACK_SAVE_CONFIG: Readonly<SaveConfig> = {
  quality: -1,
  name_template: DEFAULT_FILE_NAME_TEMPLATE,
  remember_ext: true,
  quick_dir: '',
  quick_notify: true,
  auto_enabled: false,
  auto_dir: '',
};

// Never fails: without an answer the fallback values are used.
export async function loadSaveConfig(call: CommandCall): Promise<SaveConfig> {
  try {
    const got = await call<Partial<SaveConfig> | null>('get_save_config');
    return { ...FALLBACK_SAVE_CONFIG, ...(got ?? {}) };
  } catch {
    return { ...FALLBACK_SAVE_CONFIG };
  }
}
