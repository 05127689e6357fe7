// The file is read again for each page and each change, so windows side by side never
// write back each other's stale levels; it is small, and read only then.
#include "shell/gtk/window/zoom_memory.hpp"

#include <optional>

#include "shell/gtk/core/private_file.hpp"
#include "shell/zoom_levels.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {

namespace {

// A full file of long origins stays well below this; a larger file is not ours.
constexpr std::size_t kMaxZoomFile = 256 * 1024;
constexpr char kZoomMemoryKey[] = "velomir-zoom-memory";

struct ZoomMemory {
  std::string path;
  // The origin of the document shown, once one is: a change of zoom while the next
  // page is still on its way belongs to the page still shown.
  std::optional<url::Origin> shown;
};

std::string zoom_file(const std::string& identifier) {
  return std::string(g_get_user_state_dir()) + G_DIR_SEPARATOR_S + identifier + G_DIR_SEPARATOR_S +
         "zoom-levels";
}

// A missing, damaged or foreign file remembers nothing: every page shows at 100 %.
ZoomLevels read_levels(const std::string& path) {
  std::optional<std::string> text = read_private_file(path, kMaxZoomFile);
  if (!text) return {};
  Result<ZoomLevels> levels = parse_zoom_levels(*text);
  return levels ? std::move(*levels) : ZoomLevels{};
}

std::optional<url::Origin> origin_shown(WebKitWebView* webview) {
  const char* uri = webkit_web_view_get_uri(webview);
  Result<url::Url> parsed = url::parse(uri ? uri : "");
  if (!parsed) return std::nullopt;
  return parsed->origin();
}

// A new document takes its origin's level. Documents without an origin of their own
// (about:blank, the built-in pages) keep the level shown before them.
void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* memory = static_cast<ZoomMemory*>(data);
  memory->shown = origin_shown(webview);
  if (!memory->shown || memory->shown->is_opaque()) return;
  webkit_web_view_set_zoom_level(webview, read_levels(memory->path).level_for(*memory->shown));
}

// Setting the level on a new document comes here too; it changes nothing in the file.
void on_zoom_changed(GObject* webview, GParamSpec*, gpointer data) {
  auto* memory = static_cast<ZoomMemory*>(data);
  if (!memory->shown || memory->shown->is_opaque()) return;
  ZoomLevels levels = read_levels(memory->path);
  if (!levels.remember(*memory->shown, webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(webview)))) {
    return;
  }
  // Written beside the old file and renamed over it; unsaved, the level is the same
  // until the next run.
  (void)write_private_file(memory->path, levels.serialize());
}

}  // namespace

void remember_zoom(WebKitWebView* webview, const std::string& identifier) {
  auto* memory = new ZoomMemory{zoom_file(identifier), std::nullopt};
  // Kept as long as the web view; its signal handlers are gone before it is freed.
  g_object_set_data_full(G_OBJECT(webview), kZoomMemoryKey, memory,
                         [](gpointer data) { delete static_cast<ZoomMemory*>(data); });
  g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), memory);
  g_signal_connect(webview, "notify::zoom-level", G_CALLBACK(on_zoom_changed), memory);
}

}  // namespace velomir::shell::gtk
