#pragma once
// Pins in the running program: the shell's windows as the pin host, the "pin" scheme and the
// window observer that drops a destroyed pin's records. Before the event loop starts.
namespace shell {

void install_pins();

}  // namespace shell
