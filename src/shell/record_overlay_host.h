#pragma once
// What the recording needs of the running program: the overlay's window operations, and the
// pages' file scope for the places a recording is saved to. Before the event loop.
namespace shell {

void install_recording();

}  // namespace shell
