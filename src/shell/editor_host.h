#pragma once
// The image editor in the running program: the shell's windows as the editor's host and the
// window observer that notes its page is gone. Before the event loop starts.
namespace shell {

void install_editor();

}  // namespace shell
