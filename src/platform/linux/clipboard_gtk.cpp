// The clipboard through GTK: we own the CLIPBOARD selection and GTK answers every reader
// from the event loop with the data kept here, until another owner replaces us.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/clipboard.h"

namespace platform {
namespace {

GtkClipboard* desktop_clipboard() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

struct Offer {
  enum class Kind { Text, Png } kind;
  std::string bytes;
};

void serve(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  const auto* offer = static_cast<const Offer*>(data);
  if (offer->kind == Offer::Kind::Text) {
    gtk_selection_data_set_text(selection, offer->bytes.data(), static_cast<gint>(offer->bytes.size()));
    return;
  }
  gtk_selection_data_set(selection, gdk_atom_intern_static_string("image/png"), 8,
                         reinterpret_cast<const guchar*>(offer->bytes.data()), static_cast<gint>(offer->bytes.size()));
}

// GTK calls this when the offer is replaced, by us or by another program.
void drop(GtkClipboard*, gpointer data) { delete static_cast<Offer*>(data); }

Status put(std::unique_ptr<Offer> offer, GtkTargetList* targets) {
  GtkClipboard* clipboard = desktop_clipboard();
  if (!clipboard) {
    gtk_target_list_unref(targets);
    return std::string("没有可用的图形显示");
  }
  int count = 0;
  GtkTargetEntry* table = gtk_target_table_new_from_list(targets, &count);
  gtk_target_list_unref(targets);
  Offer* raw = offer.release();
  const bool owned = gtk_clipboard_set_with_data(clipboard, table, static_cast<guint>(count), serve, drop, raw);
  gtk_target_table_free(table, count);
  if (!owned) {
    delete raw;
    return std::string("无法取得剪贴板的所有权");
  }
  return kOk;
}

}  // namespace

Status clipboard_put_text(std::string_view utf8) {
  if (utf8.size() > G_MAXINT) return std::string("文本过长");
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(targets, 0);
  return put(std::make_unique<Offer>(Offer{Offer::Kind::Text, std::string(utf8)}), targets);
}

Status clipboard_put_png(std::string png) {
  if (png.size() > G_MAXINT) return std::string("图片过大");
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(targets, gdk_atom_intern_static_string("image/png"), 0, 0);
  return put(std::make_unique<Offer>(Offer{Offer::Kind::Png, std::move(png)}), targets);
}

}  // namespace platform
