#pragma once
// The recording overlay's window operations in the running program. Before the event loop.
namespace shell {

void install_record_overlay();

}  // namespace shell
