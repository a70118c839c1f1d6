#pragma once
// The start-up hook: runs once on the event loop, before any window exists, and makes the
// freshly built shell resident. It never waits: everything that must wait runs on the
// background threads it starts.
namespace shell {

void setup();

}  // namespace shell
