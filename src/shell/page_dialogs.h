#pragma once
// The shell's dialogs for pages: a message box and the open- and save-file choosers, each
// modal to the calling window. They answer when the user closes them.
#include <gtk/gtk.h>

#include <string>

#include "bridge/call.h"

namespace shell {

// {title?, message, kind?: "info"|"warning"|"error"} → null once closed.
void message_dialog(const std::string& label, const bridge::Json& args, bridge::ReplyFn reply);
// {title?, message, kind?} → true for OK/Yes, false otherwise.
void confirm_dialog(const std::string& label, const bridge::Json& args, bridge::ReplyFn reply);
// {title?, directory?, multiple?, defaultPath?, filters?: [{name, extensions}]} → null when
// cancelled, else a path, or a list of paths with `multiple`.
void open_dialog(const std::string& label, const bridge::Json& args, bridge::ReplyFn reply);
// {title?, defaultPath?, filters?} → null when cancelled, else the chosen path. The type
// picked first is the one the proposed name's extension belongs to, and picking another
// type changes the name's extension to that type's first.
void save_dialog(const std::string& label, const bridge::Json& args, bridge::ReplyFn reply);

// The chooser open_dialog and save_dialog show, built from their arguments; not shown yet.
GtkWidget* new_file_chooser(const bridge::Json& args, GtkFileChooserAction action);

}  // namespace shell
