// The tray icon: a StatusNotifierItem while the panel runs a StatusNotifierWatcher, else a
// legacy XEmbed icon (GtkStatusIcon, deprecated but the only GTK 3 way into that tray).
#include <gtk/gtk.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "platform/linux/pixbuf.h"
#include "platform/linux/status_notifier_item.h"
#include "platform/linux/tray_menus.h"
#include "platform/tray_icon.h"

namespace platform {
namespace {

using linux_tray::StatusNotifierItem;
using linux_tray::TrayMenus;

// Silences the deprecation warnings for the GtkStatusIcon calls up to the matching END macro below
// the class.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class LinuxTrayIcon : public TrayIcon {
 public:
  explicit LinuxTrayIcon(TrayIconOptions options) : options_(std::move(options)) {}

  ~LinuxTrayIcon() override {
    // The bus item goes first: its callbacks capture this and reach status_icon_ and menus_, so it
    // must not outlive either.
    item_.reset();
    if (status_icon_) {
      gtk_status_icon_set_visible(status_icon_, FALSE);
      g_object_unref(status_icon_);
    }
  }

  // The order matters. The item's callbacks use menus_ and status_icon_, so both exist before the
  // item starts and can report a host. A failed bus item is no error for the caller, as the legacy
  // icon takes over.
  Status start() {
    menus_ = std::make_unique<TrayMenus>(options_.menu, options_.right_to_left,
                                         [this](const std::string& id) {
                                           if (options_.on_menu) options_.on_menu(id);
                                         });
    start_legacy();
    linux_tray::ItemCallbacks calls;
    calls.activate = [this] { pointer(TrayPointerEvent::Kind::Click, TrayButton::Left); };
    calls.secondary_activate = [this] { pointer(TrayPointerEvent::Kind::Click, TrayButton::Middle); };
    // A request over the bus brings no GDK event, so popup gets null and makes its own at the
    // pointer; the coordinates passed in are not used.
    calls.context_menu = [this](int, int) { menus_->popup(nullptr); };
    calls.host_changed = [this](bool registered) { on_host_changed(registered); };
    // kMenuPath is also where TrayMenus exports its dbusmenu server, so the two must stay the
    // same.
    item_ = std::make_unique<StatusNotifierItem>(options_.title, linux_tray::kMenuPath, std::move(calls));
    if (auto err = item_->start(options_.icon, options_.tooltip)) {
      spdlog::warn("[托盘] 无法在会话总线上发布托盘图标，改用传统托盘: {}", *err);
      // With item_ gone, host() answers XEmbed and later setters touch the legacy icon alone; the
      // call below makes that icon visible.
      item_.reset();
      on_host_changed(false);
    }
    return kOk;
  }

  Status set_entry_text(std::string_view id, const std::string& text) override { return menus_->set_text(id, text); }

  Status set_entry_checked(std::string_view id, bool checked) override { return menus_->set_checked(id, checked); }

  // Both icons are updated whichever one is showing, so a change of host later needs no catching
  // up.
  Status set_tooltip(const std::string& tooltip) override {
    options_.tooltip = tooltip;
    gtk_status_icon_set_tooltip_text(status_icon_, tooltip.c_str());
    if (item_) item_->set_tooltip(tooltip);
    return kOk;
  }

  Status set_icon(const RgbaImage& icon) override {
    // Four bytes per pixel: a 32 by 32 icon needs exactly 4096. The cast comes first so that the
    // product is computed in size_t. A mismatch is refused before options_ or either icon changes.
    if (icon.width == 0 || icon.height == 0 || icon.pixels.size() != std::size_t(icon.width) * icon.height * 4) {
      return "图标尺寸与像素数据不符";
    }
    options_.icon = icon;
    if (GdkPixbuf* pix = linux_pixbuf::from_rgba(icon)) {
      gtk_status_icon_set_from_pixbuf(status_icon_, pix);
      g_object_unref(pix);
    }
    if (item_) item_->set_icon(icon);
    return kOk;
  }

  TrayHost host() const override { return item_ && item_->registered() ? TrayHost::StatusNotifier : TrayHost::XEmbed; }

 private:
  void start_legacy() {
    GdkPixbuf* pix = linux_pixbuf::from_rgba(options_.icon);
    // Without a pixbuf an empty status icon is made, so status_icon_ is set from here on and the
    // setters use it unchecked.
    status_icon_ = pix ? gtk_status_icon_new_from_pixbuf(pix) : gtk_status_icon_new();
    if (pix) g_object_unref(pix);
    gtk_status_icon_set_title(status_icon_, options_.title.c_str());
    gtk_status_icon_set_tooltip_text(status_icon_, options_.tooltip.c_str());
    gtk_status_icon_set_visible(status_icon_, FALSE);  // until we know no watcher runs
    g_signal_connect(status_icon_, "button-press-event", G_CALLBACK(on_legacy_press), this);
    g_signal_connect(status_icon_, "button-release-event", G_CALLBACK(on_legacy_release), this);
    g_signal_connect(status_icon_, "popup-menu", G_CALLBACK(on_legacy_popup), this);
  }

  // Keeps one icon on show: a registered host hides the legacy icon, and losing the host brings it
  // back.
  void on_host_changed(bool registered) {
    gtk_status_icon_set_visible(status_icon_, !registered);
    spdlog::info("[托盘] 托盘宿主: {}", registered ? "StatusNotifierItem" : "XEmbed");
  }

  void pointer(TrayPointerEvent::Kind kind, TrayButton button) {
    if (options_.on_pointer) options_.on_pointer(TrayPointerEvent{kind, button});
  }

  // Only the double click is reported here; single clicks come from the release handler, so a
  // double click also yields a Click for each of its releases. Returning FALSE lets GTK carry on
  // to its own handling, from which popup-menu is emitted.
  static gboolean on_legacy_press(GtkStatusIcon*, GdkEventButton* ev, gpointer data) {
    if (ev->type == GDK_2BUTTON_PRESS && ev->button == GDK_BUTTON_PRIMARY) {
      static_cast<LinuxTrayIcon*>(data)->pointer(TrayPointerEvent::Kind::DoubleClick, TrayButton::Left);
    }
    return FALSE;
  }

  static gboolean on_legacy_release(GtkStatusIcon*, GdkEventButton* ev, gpointer data) {
    auto* self = static_cast<LinuxTrayIcon*>(data);
    if (ev->button == GDK_BUTTON_PRIMARY) self->pointer(TrayPointerEvent::Kind::Click, TrayButton::Left);
    if (ev->button == GDK_BUTTON_MIDDLE) self->pointer(TrayPointerEvent::Kind::Click, TrayButton::Middle);
    return FALSE;
  }

  static void on_legacy_popup(GtkStatusIcon*, guint, guint, gpointer data) {
    static_cast<LinuxTrayIcon*>(data)->menus_->popup(gtk_get_current_event());
  }

  TrayIconOptions options_;
  std::unique_ptr<TrayMenus> menus_;
  std::unique_ptr<StatusNotifierItem> item_;
  // Null until start() has run; the destructor allows for that, the setters do not.
  GtkStatusIcon* status_icon_ = nullptr;
};

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

// The icon lives on the heap before start() hands its address to callbacks, so moving the pointer
// out to the caller leaves those addresses valid.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options) {
  auto icon = std::make_unique<LinuxTrayIcon>(std::move(options));
  if (auto err = icon->start()) return Error{*err};
  return std::unique_ptr<TrayIcon>(std::move(icon));
}

}  // namespace platform
