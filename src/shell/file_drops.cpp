/*
 * Takes over file drags on a web view and reports them to its page as events. Motion and leave
 * keep an "inside" flag, the drop asks for the URI list, and the data handler turns the answer
 * into paths, opens them to the page and sends them. Drags without a URI list fall through to the
 * web view. All state lives on the widget itself, so views do not affect each other.
 */
#include "shell/file_drops.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "events/events.h"
#include "shell/file_scope.h"

namespace shell {
namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kLabelKey = "vantrix-drop-label";
constexpr const char* kInsideKey = "vantrix-drop-inside";
constexpr const char* kPendingKey = "vantrix-drop-pending";

GdkAtom uri_target(GtkWidget* w, GdkDragContext* ctx) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(list, gdk_atom_intern_static_string(kUriList), 0, 0);
  GdkAtom found = gtk_drag_dest_find_target(w, ctx, list);
  gtk_target_list_unref(list);
  return found;
}

std::string label_of(GtkWidget* w) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(w), kLabelKey));
  return label ? label : "";
}

void set_flag(GtkWidget* w, const char* key, bool on) { g_object_set_data(G_OBJECT(w), key, GINT_TO_POINTER(on ? 1 : 0)); }
// A flag that was never set reads as null, hence false, so new views need no initial values.
bool flag(GtkWidget* w, const char* key) { return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), key)) != 0; }

gboolean on_motion(GtkWidget* w, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
  if (uri_target(w, ctx) == GDK_NONE) return FALSE;  // not files: the web view's own
  gdk_drag_status(ctx, GDK_ACTION_COPY, time);
  // Motion fires again and again while the pointer moves; the flag lets only the first one send
  // "drag-enter" until the drag leaves.
  if (!flag(w, kInsideKey)) {
    set_flag(w, kInsideKey, true);
    events::emit_to(label_of(w), "drag-enter");
  }
  return TRUE;
}

void on_leave(GtkWidget* w, GdkDragContext*, guint, gpointer) {
  if (!flag(w, kInsideKey)) return;
  set_flag(w, kInsideKey, false);
  events::emit_to(label_of(w), "drag-leave");
}

gboolean on_drop(GtkWidget* w, GdkDragContext* ctx, gint, gint, guint time, gpointer) {
  GdkAtom target = uri_target(w, ctx);
  if (target == GDK_NONE) return FALSE;
  // Set before the request, because on_data ignores any data that arrives without this flag.
  set_flag(w, kPendingKey, true);
  gtk_drag_get_data(w, ctx, target, time);
  return TRUE;
}

void on_data(GtkWidget* w, GdkDragContext* ctx, gint, gint, GtkSelectionData* data, guint, guint time, gpointer) {
  if (!flag(w, kPendingKey)) return;  // a drag the web view asked for
  set_flag(w, kPendingKey, false);
  // Stops the web view's own handler from also acting on data it did not ask for.
  g_signal_stop_emission_by_name(w, "drag-data-received");
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(data)) {
    for (gchar** u = list; *u; ++u) uris.emplace_back(*u);
    g_strfreev(list);
  }
  const auto paths = dropped_paths(uris);
  // Success is reported only if at least one local path came out. The FALSE tells the source not
  // to delete its files, as this is a copy.
  gtk_drag_finish(ctx, !paths.empty(), FALSE, time);
  if (paths.empty()) return;
  // Must come before the event, so that the page may already read the paths when it learns of
  // them.
  for (const auto& p : paths) remember_chosen_path(p, false);
  events::emit_to(label_of(w), "drag-drop", nlohmann::json{{"paths", paths}});
}

}  // namespace

std::vector<std::string> dropped_paths(const std::vector<std::string>& uris) {
  std::vector<std::string> out;
  for (const auto& uri : uris) {
    if (uri.empty() || uri[0] == '#') continue;
    GError* err = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), nullptr, &err);
    if (!path) {
      spdlog::debug("[窗口] 拖放内容不是本地文件，跳过: {}", err ? err->message : "");
      if (err) g_error_free(err);
      continue;
    }
    out.emplace_back(path);
    g_free(path);
  }
  return out;
}

void accept_file_drops(const std::string& label, GtkWidget* view) {
  // The widget owns this copy of the label and frees it with itself, so the handlers can read it
  // for as long as the view lives.
  g_object_set_data_full(G_OBJECT(view), kLabelKey, g_strdup(label.c_str()), g_free);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), nullptr);
}

}  // namespace shell
