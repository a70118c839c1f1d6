/*
 * Builds each menu entry as a pair, a dbusmenu item and a GTK widget, tied together by one Entry
 * that also holds the text and mark last set. The Entry's address is the user data of the
 * activation handlers on both sides, and both end in the same on_menu_ callback with the entry's
 * id. The setters look an entry up by id, store the new value, then write it to both sides. A
 * click never changes the stored mark; only set_checked does.
 */
#include "platform/linux/tray_menus.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

namespace platform::linux_tray {
namespace {

// dbusmenu reads "_" as the mark of an access key; the program's texts have none.
std::string bus_label(const std::string& text) {
  // A doubled underscore is shown as a single one: "a_b" goes out as "a__b" and is drawn as "a_b".
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

// The part before a TAB on the left, the key text after it right-aligned and dimmed.
void fill_gtk_label(GtkWidget* item, const std::string& text) {
  // A menu item holds a single child, so the old one must leave before the new box goes in. This
  // lets the same function serve the first fill and later text changes.
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(item))) gtk_container_remove(GTK_CONTAINER(item), old);
  // "Open\tCtrl+O" gives tab 4, "Open" on the left and "Ctrl+O" on the right. Without a TAB, find
  // returns npos, the first substr takes the whole text and no key label is made.
  const auto tab = text.find('\t');
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
  GtkWidget* label = gtk_label_new(text.substr(0, tab).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  if (tab != std::string::npos) {
    GtkWidget* key = gtk_label_new(text.substr(tab + 1).c_str());
    gtk_label_set_xalign(GTK_LABEL(key), 1);
    gtk_style_context_add_class(gtk_widget_get_style_context(key), "accelerator");
    gtk_box_pack_end(GTK_BOX(box), key, FALSE, FALSE, 0);
  }
  // Showing the menu item does not show what is inside it, so the new box and its labels are shown
  // here.
  gtk_widget_show_all(box);
  gtk_container_add(GTK_CONTAINER(item), box);
}

}  // namespace

TrayMenus::TrayMenus(const std::vector<TrayMenuEntry>& entries, bool right_to_left,
                     std::function<void(const std::string&)> on_menu)
    : on_menu_(std::move(on_menu)) {
  server_ = dbusmenu_server_new(kMenuPath);
  dbusmenu_server_set_text_direction(server_, right_to_left ? DBUSMENU_TEXT_DIRECTION_RTL : DBUSMENU_TEXT_DIRECTION_LTR);
  root_ = dbusmenu_menuitem_new();
  gtk_menu_ = GTK_MENU(gtk_menu_new());
  // A new GTK widget starts with a floating reference; sinking it makes this object an owner,
  // matched by the unref in the destructor.
  g_object_ref_sink(gtk_menu_);
  if (right_to_left) gtk_widget_set_direction(GTK_WIDGET(gtk_menu_), GTK_TEXT_DIR_RTL);

  for (const auto& data : entries) {
    // Allocated singly because the signal handlers keep this address; entries stored by value
    // would move as the vector grows.
    auto* e = new Entry{data, dbusmenu_menuitem_new(), nullptr, this};
    using Kind = TrayMenuEntry::Kind;
    if (data.kind == Kind::Separator) {
      dbusmenu_menuitem_property_set(e->bus_item, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
      e->gtk_item = gtk_separator_menu_item_new();
    } else {
      dbusmenu_menuitem_property_set(e->bus_item, DBUSMENU_MENUITEM_PROP_LABEL, bus_label(data.text).c_str());
      dbusmenu_menuitem_property_set_bool(e->bus_item, DBUSMENU_MENUITEM_PROP_ENABLED, TRUE);
      e->gtk_item = data.kind == Kind::CheckItem ? gtk_check_menu_item_new() : gtk_menu_item_new();
      fill_gtk_label(e->gtk_item, data.text);
      if (data.kind == Kind::CheckItem) {
        dbusmenu_menuitem_property_set(e->bus_item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE, DBUSMENU_MENUITEM_TOGGLE_CHECK);
        dbusmenu_menuitem_property_set_int(e->bus_item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           data.checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                        : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        // Set before the activate handler is connected below. Afterwards, an entry that starts out
        // checked would announce itself as a click and call on_menu during construction.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(e->gtk_item), data.checked);
      }
      g_signal_connect(e->bus_item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_bus_activated), e);
      // Connected to run after GTK's own handling, which has flipped the mark of a check item by
      // then, so on_gtk_activated can put it back.
      g_signal_connect_after(e->gtk_item, "activate", G_CALLBACK(on_gtk_activated), e);
    }
    dbusmenu_menuitem_child_append(root_, e->bus_item);
    gtk_widget_show(e->gtk_item);
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu_), e->gtk_item);
    entries_.push_back(e);
  }
  // Published once all children are attached, so the layout set as root is already complete.
  dbusmenu_server_set_root(server_, root_);
}

// The entries are freed last, since handlers on the GTK and bus items hold pointers to them.
TrayMenus::~TrayMenus() {
  gtk_widget_destroy(GTK_WIDGET(gtk_menu_));
  g_object_unref(gtk_menu_);
  g_object_unref(server_);
  g_object_unref(root_);
  for (Entry* e : entries_) {
    g_object_unref(e->bus_item);
    delete e;
  }
}

// An empty id matches nothing, so entries without an id cannot be changed by accident. With
// duplicate ids the first entry in menu order wins.
TrayMenus::Entry* TrayMenus::find(std::string_view id) {
  for (Entry* e : entries_) {
    if (!id.empty() && e->data.id == id) return e;
  }
  return nullptr;
}

Status TrayMenus::set_text(std::string_view id, const std::string& text) {
  Entry* e = find(id);
  if (!e) return "没有这个菜单项: " + std::string(id);
  e->data.text = text;
  dbusmenu_menuitem_property_set(e->bus_item, DBUSMENU_MENUITEM_PROP_LABEL, bus_label(text).c_str());
  fill_gtk_label(e->gtk_item, text);
  return kOk;
}

// Other kinds are refused because set_gtk_mark casts the widget to a check item. The stored mark
// is written first, as set_gtk_mark reads it from there.
Status TrayMenus::set_checked(std::string_view id, bool checked) {
  Entry* e = find(id);
  if (!e || e->data.kind != TrayMenuEntry::Kind::CheckItem) return "没有这个勾选菜单项: " + std::string(id);
  e->data.checked = checked;
  dbusmenu_menuitem_property_set_int(e->bus_item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                     checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                             : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  set_gtk_mark(e);
  return kOk;
}

// A check item announces a changed mark as an activation, as if it had been clicked; the
// program's own marks must not act as clicks.
void TrayMenus::set_gtk_mark(Entry* e) {
  // Matches on function and entry, so only this entry's handler is held back. Without the block,
  // restoring the mark after a click would activate the item again and report that one click
  // twice.
  g_signal_handlers_block_by_func(e->gtk_item, reinterpret_cast<gpointer>(on_gtk_activated), e);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(e->gtk_item), e->data.checked);
  g_signal_handlers_unblock_by_func(e->gtk_item, reinterpret_cast<gpointer>(on_gtk_activated), e);
}

void TrayMenus::on_bus_activated(DbusmenuMenuitem*, guint, gpointer data) {
  auto* e = static_cast<Entry*>(data);
  if (e->owner->on_menu_) e->owner->on_menu_(e->data.id);
}

// With a stored mark of off, a click makes GTK show it on, set_gtk_mark turns it off again, and
// on_menu_ then gets the id. The mark stays off unless the program answers with set_checked(true).
void TrayMenus::on_gtk_activated(GtkMenuItem*, gpointer data) {
  auto* e = static_cast<Entry*>(data);
  // GTK flips a check item by itself; the program decides its mark (set_checked).
  if (e->data.kind == TrayMenuEntry::Kind::CheckItem) set_gtk_mark(e);
  if (e->owner->on_menu_) e->owner->on_menu_(e->data.id);
}

void TrayMenus::popup(const GdkEvent* trigger) {
  if (trigger) {
    gtk_menu_popup_at_pointer(gtk_menu_, trigger);
    return;
  }
  // Asked over the bus there is no event: make one at the pointer of the default seat.
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  GdkScreen* screen = gdk_screen_get_default();
  // With no display, seat, pointer or screen to place the menu by, nothing opens and the caller is
  // not told.
  if (!pointer || !screen) return;
  GdkWindow* root = gdk_screen_get_root_window(screen);
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free drops a reference on the event's window, and the root window is only borrowed
  // here, so the event gets a reference of its own.
  ev->button.window = GDK_WINDOW(g_object_ref(root));
  // The window is the root, so the window-relative and root coordinates are the same.
  ev->button.x = ev->button.x_root = x;
  ev->button.y = ev->button.y_root = y;
  ev->button.button = GDK_BUTTON_SECONDARY;
  ev->button.time = GDK_CURRENT_TIME;
  // GTK finds the pointer through the event's device and window, so the made-up event needs both.
  gdk_event_set_device(ev, pointer);
  gtk_menu_popup_at_pointer(gtk_menu_, ev);
  gdk_event_free(ev);
}

}  // namespace platform::linux_tray
