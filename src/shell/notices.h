#pragma once
// The notices' and the feedback's place in the shell: the window operations they use, the
// activity they ask about, and their start-up threads.
namespace shell {

// Installs the operations; call once at start-up on the main thread, before any notice.
void install_notices();

// The first-start notices and the tour (after the tray exists), and the feedback
// invitation with the delivery of waiting submissions.
void start_notice_threads();

}  // namespace shell
