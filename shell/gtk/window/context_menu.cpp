#include "shell/gtk/window/context_menu.hpp"

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/window/chosen_new_window.hpp"
#include "shell/gtk/window/user_print.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

// What a menu item acts on once chosen, possibly after its window has gone: the web
// view by a weak reference, and its window looked up again then.
struct ItemTarget {
  std::weak_ptr<WebkitApp> app;
  GWeakRef view;
  std::string uri;

  ItemTarget(const WebkitWindow& window, std::string target) : app(window.webkit_app()), uri(std::move(target)) {
    g_weak_ref_init(&view, window.webview);
  }
  ~ItemTarget() { g_weak_ref_clear(&view); }
  ItemTarget(const ItemTarget&) = delete;
  ItemTarget& operator=(const ItemTarget&) = delete;

  GObjectPtr<WebKitWebView> web_view() { return GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_weak_ref_get(&view))); }
};

void forget_target(gpointer data, GClosure*) { delete static_cast<ItemTarget*>(data); }

// The engine's own handler of a new-window item would ask for a window that it marks
// as no action of the user's, which opens nothing. Ours runs first (the engine connects
// its own only when it builds the menu, after the menu signal), opens the window by the
// rules and keeps the engine's from running.
void on_new_window_chosen(GAction* action, GVariant*, gpointer data) {
  g_signal_stop_emission_by_name(action, "activate");
  auto* target = static_cast<ItemTarget*>(data);
  GObjectPtr<WebKitWebView> view = target->web_view();
  auto app = target->app.lock();
  std::shared_ptr<WebkitWindow> window = view && app ? app->window_of(view.get()) : nullptr;
  if (window) open_chosen_window(*window, target->uri);
}

void on_print_chosen(GSimpleAction*, GVariant*, gpointer data) {
  GObjectPtr<WebKitWebView> view = static_cast<ItemTarget*>(data)->web_view();
  if (view) print_for_user(view.get());
}

// Takes a new-window item's choice over; false when its action can't be watched, and
// the item would stay dead.
bool take_over_new_window_item(WebKitContextMenuItem* item, const WebkitWindow& window, const std::string& uri) {
  GAction* action = webkit_context_menu_item_get_gaction(item);
  if (action == nullptr || g_signal_lookup("activate", G_OBJECT_TYPE(action)) == 0) return false;
  g_signal_connect_data(action, "activate", G_CALLBACK(on_new_window_chosen), new ItemTarget(window, uri),
                        forget_target, GConnectFlags(0));
  return true;
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

// What a new-window item would open; empty for one that isn't such an item.
std::string new_window_target(WebKitContextMenuAction action, WebKitHitTestResult* hit) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      return text_or_empty(webkit_hit_test_result_get_link_uri(hit));
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      return text_or_empty(webkit_hit_test_result_get_image_uri(hit));
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      return text_or_empty(webkit_hit_test_result_get_media_uri(hit));
    default:
      return {};
  }
}

bool is_new_window_item(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW ||
         action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW ||
         action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW ||
         action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW;
}

// Whether the item can do what it says; a new-window item that can is taken over.
bool keep_item(WebkitWindow& window, WebKitContextMenuItem* item, WebKitHitTestResult* hit) {
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  switch (action) {
    // The engine can't say which frame, and so which address, the item means.
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
    // No developer tools for users.
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return false;
    default:
      break;
  }
  if (!is_new_window_item(action)) return true;
  const std::string uri = new_window_target(action, hit);
  if (chosen_window_route(window, uri) == ChosenWindowRoute::kNowhere) return false;
  return take_over_new_window_item(item, window, uri);
}

// A removed item may leave two separators in a row, or one at either end.
void tidy_separators(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> extra;
  bool after_item = false;
  WebKitContextMenuItem* pending = nullptr;
  for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (!webkit_context_menu_item_is_separator(item)) {
      after_item = true;
      pending = nullptr;
    } else if (!after_item || pending) {
      extra.push_back(item);
    } else {
      pending = item;
    }
  }
  if (pending) extra.push_back(pending);
  for (WebKitContextMenuItem* item : extra) webkit_context_menu_remove(menu, item);
}

void review(WebkitWindow& window, WebKitContextMenu* menu, WebKitHitTestResult* hit) {
  std::vector<WebKitContextMenuItem*> dead;
  for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (WebKitContextMenu* submenu = webkit_context_menu_item_get_submenu(item)) review(window, submenu, hit);
    if (!keep_item(window, item, hit)) dead.push_back(item);
  }
  for (WebKitContextMenuItem* item : dead) webkit_context_menu_remove(menu, item);
  tidy_separators(menu);
}

// The menu of the page itself, not of something in it (a link, an image, a field).
bool is_page_menu(WebKitHitTestResult* hit) {
  return !webkit_hit_test_result_context_is_link(hit) && !webkit_hit_test_result_context_is_image(hit) &&
         !webkit_hit_test_result_context_is_media(hit) && !webkit_hit_test_result_context_is_editable(hit) &&
         !webkit_hit_test_result_context_is_scrollbar(hit);
}

void offer_print(const WebkitWindow& window, WebKitContextMenu* menu) {
  GObjectPtr<GSimpleAction> action(g_simple_action_new("velomir-print", nullptr));
  g_signal_connect_data(action.get(), "activate", G_CALLBACK(on_print_chosen), new ItemTarget(window, {}),
                        forget_target, GConnectFlags(0));
  if (webkit_context_menu_get_n_items(menu) > 0) webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
  webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), texts::kPrint, nullptr));
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit, gpointer data) {
  auto& window = *static_cast<WebkitWindow*>(data);
  review(window, menu, hit);
  if (is_page_menu(hit)) offer_print(window, menu);
  return FALSE;  // the engine shows what is left
}

}  // namespace

void install_context_menu(WebkitWindow& window) {
  g_signal_connect(window.webview, "context-menu", G_CALLBACK(on_context_menu), &window);
}

}  // namespace velomir::shell::gtk
