/*
 * Turns the app icon's raw RGBA pixels into a texture and sets it on the window's toplevel surface
 * whenever the window is realized, as there is no surface before that. A keeper attached to the
 * window holds the texture between those two moments.
 */
#include "shell/gtk/window/window_icon.hpp"

#include "shell/gtk/core/glib_ptr.hpp"

namespace velomir::shell::gtk {

namespace {

struct IconKeeper {
  // Not a reference: the window owns the keeper, so one would form a cycle.
  GtkWindow* window;
  GdkTexture* texture;
};

void set_icon(IconKeeper& keeper) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(keeper.window));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
  // The list only borrows the texture, so freeing its nodes is enough.
  GList* list = g_list_append(nullptr, keeper.texture);
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), list);
  g_list_free(list);
}

constexpr const char* kKeeperKey = "velomir-icon";

void on_realize(GtkWidget*, gpointer data) { set_icon(*static_cast<IconKeeper*>(data)); }

}  // namespace

void apply_default_icon(GtkWindow* window, const std::optional<Icon>& icon) {
  if (!icon || icon->width <= 0 || icon->height <= 0) return;
  GBytesPtr pixels(g_bytes_new(icon->rgba.data(), icon->rgba.size()));
  // Four bytes a pixel: a 32-pixel-wide icon has rows of 128 bytes.
  auto* keeper = new IconKeeper{window, gdk_memory_texture_new(icon->width, icon->height, GDK_MEMORY_R8G8B8A8,
                                                               pixels.get(), static_cast<gsize>(icon->width) * 4)};
  g_object_set_data_full(G_OBJECT(window), kKeeperKey, keeper, [](gpointer data) {
    auto* keeper = static_cast<IconKeeper*>(data);
    g_object_unref(keeper->texture);
    delete keeper;
  });
  g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), keeper);
}

}  // namespace velomir::shell::gtk
