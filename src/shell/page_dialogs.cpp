/*
 * Builds and shows GTK message boxes and file choosers from a page's JSON arguments, and answers
 * the page from the dialog's "response" signal. Each request returns as soon as the dialog is
 * shown; the reply callback waits on the heap, tied to the signal, until the user closes the
 * dialog. Message boxes and choosers end in one common step that attaches the dialog to the
 * calling window, by a separate route when that window is the overlay. A chooser is fully set up
 * before it is shown: filters first, then folder and name, then the tie between the name and the
 * type list, which reads both.
 */
#include "shell/page_dialogs.h"

#include <gtk/gtk.h>

#include <filesystem>

#include "platform/folders.h"
#include "shell/file_scope.h"
#include "shell/file_type_name.h"
#include "shell/op_args.h"
#include "shell/overlay_window.h"
#include "shell/window_handles.h"

namespace shell {
namespace {

using bridge::Json;

// A missing key, a value of another type and arguments that are no object all give the fallback,
// so a malformed request still gets a dialog. The key is tested before it is indexed, because a
// const lookup cannot add a missing one.
std::string text_of(const Json& args, const char* key, const std::string& fallback = "") {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

// Any other kind, the empty string of a missing one included, shows as information.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// Shows a dialog modal to the page's window. The capture overlay is a window the window
// manager does not know, and it holds the input: it places its dialogs itself.
void show_modal(const std::string& label, GtkWidget* dialog) {
  // Modality is set before the dialog is shown by either path below, so the page's window takes no
  // input from the moment the dialog appears.
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  GtkWindow* parent = gtk_window_of(label);
  // Modal within its window's group: to that window alone.
  if (parent) gtk_window_group_add_window(gtk_window_get_group(parent), GTK_WINDOW(dialog));
  // A popup window is GTK's override-redirect kind, the overlay's. It returns here without
  // becoming the transient parent, and show_dialog does the showing.
  if (parent && gtk_window_get_window_type(parent) == GTK_WINDOW_POPUP) {
    overlay_window::show_dialog(parent, GTK_WINDOW(dialog));
    return;
  }
  // An ordinary parent leaves stacking and placement to the window manager. With no window for the
  // label the dialog is still shown, standing alone, so the request can be answered.
  if (parent) gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_widget_show(dialog);
}

// Shows a message box and passes the response code to `done` when the user closes it. `done` runs
// before the dialog is destroyed.
void run_message(const std::string& label, const Json& args, GtkButtonsType buttons,
                 std::function<void(gint)> done) {
  // The message goes in as an argument of "%s", never as the format itself: a text such as "100%
  // done" would otherwise be read as a format. The parent is null because show_modal decides how
  // the dialog is attached.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), message_type(text_of(args, "kind")), buttons,
                                             "%s", text_of(args, "message").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_of(args, "title", "Vantrix").c_str());
  // The callback must outlive this function, so it moves to the heap. The signal's closure owns it
  // and deletes it when the handler is disconnected, which destroying the dialog brings about;
  // GLib keeps the closure alive until the running handler has returned.
  auto* cb = new std::function<void(gint)>(std::move(done));
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                          (*static_cast<std::function<void(gint)>*>(data))(response);
                          gtk_widget_destroy(GTK_WIDGET(d));
                        }),
                        cb, [](gpointer p, GClosure*) { delete static_cast<std::function<void(gint)>*>(p); },
                        GConnectFlags(0));
  show_modal(label, dialog);
}

// Each type's extensions, kept on its filter for the name to follow the type picked.
constexpr const char* kExtensionsKey = "vantrix-extensions";

// The list belongs to the filter and is valid only as long as the filter is. Null means no filter,
// or one that add_filters did not make.
const std::vector<std::string>* extensions_of(GtkFileFilter* filter) {
  return filter ? static_cast<const std::vector<std::string>*>(g_object_get_data(G_OBJECT(filter), kExtensionsKey)) : nullptr;
}

// Adds the page's filters in their order and returns them in that order. The chooser owns them;
// the returned pointers are borrowed. Entries that are no objects are skipped, so an index into
// the result counts kept filters, not entries of the JSON array.
std::vector<GtkFileFilter*> add_filters(GtkFileChooser* chooser, const Json& args) {
  std::vector<GtkFileFilter*> added;
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return added;
  for (const auto& f : args["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_of(f, "name").c_str());
    // Made even when the page lists no extensions: tie_name_to_type dereferences the list of each
    // filter returned here.
    auto* extensions = new std::vector<std::string>();
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const auto& ext : f["extensions"]) {
        if (!ext.is_string()) continue;
        extensions->push_back(ext.get<std::string>());
        gtk_file_filter_add_pattern(filter, any_case_pattern(ext.get<std::string>()).c_str());
      }
    }
    // From here the filter owns the list and deletes it when it is finalized itself.
    g_object_set_data_full(G_OBJECT(filter), kExtensionsKey, extensions,
                           [](gpointer p) { delete static_cast<std::vector<std::string>*>(p); });
    gtk_file_chooser_add_filter(chooser, filter);
    added.push_back(filter);
  }
  return added;
}

// GTK hands out a string the caller must free; it is copied, and a null one becomes empty.
std::string current_name(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

// The type list starts at the proposed name's type, and the name then follows the type the
// user picks, so that the two never say different things.
void tie_name_to_type(GtkFileChooser* chooser, const std::vector<GtkFileFilter*>& filters) {
  // Kept parallel to `filters`, so that the index found in `types` picks the filter too: for
  // "a.jpg" with the types png and jpg, index 1 selects filters[1].
  std::vector<std::vector<std::string>> types;
  for (GtkFileFilter* f : filters) types.push_back(*extensions_of(f));
  const auto follow_type = +[](GtkFileChooser* c, GParamSpec*, gpointer) {
    const auto* extensions = extensions_of(gtk_file_chooser_get_filter(c));
    if (!extensions) return;
    const std::string name = current_name(c);
    // The name is set only when it would change, so one that already fits the type stays as the
    // user typed it.
    const std::string wanted = name_for_type(name, *extensions);
    if (wanted != name) gtk_file_chooser_set_current_name(c, wanted.c_str());
  };
  // A name of no listed type takes the type shown (the first).
  if (auto picked = type_of_name(current_name(chooser), types)) {
    gtk_file_chooser_set_filter(chooser, filters[*picked]);
  } else if (!current_name(chooser).empty()) {
    // Called by hand, as the signal is not connected yet. An empty name is left empty rather than
    // given a bare extension.
    follow_type(chooser, nullptr, nullptr);
  }
  // Connected last, so that the choice of filter above does not run the handler.
  g_signal_connect(chooser, "notify::filter", G_CALLBACK(follow_type), nullptr);
}

}  // namespace

// The caller shows the dialog and destroys it; nothing here connects to its response.
GtkWidget* new_file_chooser(const Json& args, GtkFileChooserAction action) {
  const bool multiple = flag_arg(args, "multiple");
  // GTK's own translations of its button labels.
  const char* accept = g_dgettext("gtk30", action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open");
  GtkWidget* dialog = gtk_file_chooser_dialog_new(text_of(args, "title", "Vantrix").c_str(), nullptr, action,
                                                  g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL, accept,
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK allows several files only when opening, so the flag is dropped for saving and for folders.
  gtk_file_chooser_set_select_multiple(chooser, multiple && action == GTK_FILE_CHOOSER_ACTION_OPEN);
  const std::vector<GtkFileFilter*> filters = add_filters(chooser, args);
  const std::string def = text_of(args, "defaultPath");
  if (!def.empty()) {
    std::filesystem::path p(def);
    std::error_code ec;
    // An existing folder is opened with no name proposed. Anything else, also when the test fails,
    // is split: "/data/a.png" opens "/data" and, when saving, proposes "a.png".
    if (std::filesystem::is_directory(p, ec)) {
      gtk_file_chooser_set_current_folder(chooser, p.c_str());
    } else {
      if (p.has_parent_path()) {
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
      } else {
        // A bare name: the user's pictures folder rather than wherever the program was started.
        std::filesystem::path pictures = platform::user_folder(platform::UserFolder::Pictures);
        if (pictures.empty() || !std::filesystem::is_directory(pictures, ec)) pictures = platform::home_dir();
        gtk_file_chooser_set_current_folder(chooser, pictures.c_str());
      }
      if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    }
  }
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Must follow the name set above: the starting type is worked out from the chooser's current
    // name.
    tie_name_to_type(chooser, filters);
  }
  return dialog;
}

namespace {

// The chooser answers once and is destroyed then. A dialog of our own rather than the
// desktop portal's: a window of another program could not be placed above the overlay.
// What the user chose joins the paths pages may use.
void run_chooser(const std::string& label, const Json& args, GtkFileChooserAction action, bridge::ReplyFn reply) {
  const bool multiple = flag_arg(args, "multiple");
  GtkWidget* dialog = new_file_chooser(args, action);
  struct Pending {
    bridge::ReplyFn reply;
    bool multiple;
    bool folders;
  };
  // Owned by the response handler, which deletes it after the one answer.
  auto* pending = new Pending{std::move(reply), multiple, action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* p = static_cast<Pending*>(data);
                     // Stays null for every response but accept: the cancel button, Escape and the
                     // closed window alike.
                     Json answer = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                       Json list = Json::array();
                       for (GSList* it = files; it; it = it->next) {
                         // Recorded before the reply goes out, so that the page can use the path
                         // as soon as it learns it.
                         remember_chosen_path(static_cast<char*>(it->data), p->folders);
                         list.push_back(static_cast<char*>(it->data));
                         g_free(it->data);
                       }
                       g_slist_free(files);
                       // The answer's shape follows the page's argument, not the chooser's mode: a
                       // folder chooser asked with `multiple` lets one folder be picked and
                       // answers a list of one.
                       if (p->multiple) {
                         answer = std::move(list);
                       } else if (!list.empty()) {
                         // Accepting can still yield no file, since GTK leaves out those without a
                         // local path; the answer is then null, as for a cancel.
                         answer = list[0];
                       }
                     }
                     p->reply(std::move(answer));
                     delete p;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  show_modal(label, dialog);
}

}  // namespace

void message_dialog(const std::string& label, const Json& args, bridge::ReplyFn reply) {
  run_message(label, args, GTK_BUTTONS_OK, [reply = std::move(reply)](gint) { reply(Json(nullptr)); });
}

void confirm_dialog(const std::string& label, const Json& args, bridge::ReplyFn reply) {
  // Closing the box without a button gives another response code, and so answers false.
  run_message(label, args, GTK_BUTTONS_OK_CANCEL,
              [reply = std::move(reply)](gint r) { reply(Json(r == GTK_RESPONSE_OK || r == GTK_RESPONSE_YES)); });
}

void open_dialog(const std::string& label, const Json& args, bridge::ReplyFn reply) {
  // `directory` decides the mode by itself; the other arguments are read the same way in both.
  run_chooser(label, args, flag_arg(args, "directory") ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
              std::move(reply));
}

void save_dialog(const std::string& label, const Json& args, bridge::ReplyFn reply) {
  run_chooser(label, args, GTK_FILE_CHOOSER_ACTION_SAVE, std::move(reply));
}

}  // namespace shell
