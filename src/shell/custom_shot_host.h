#pragma once
// The custom-shot window's place in the shell: its window host and the service behind the
// custom-shot commands, the tray entry and the hot key.
namespace shell {

void start_custom_shot();
// For the tray and the hot key: opens the window without waiting.
void open_custom_shot_in_background();

}  // namespace shell
