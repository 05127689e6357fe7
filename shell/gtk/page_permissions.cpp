// The request is judged by the page at the top of the window: WebKitGTK doesn't say
// which frame asks, and frames of other origins may only ask where the page allowed
// them to (permissions policy), so the page is the one answerable. The file of
// remembered answers is read on each request, so deleting it resets them at once.
#include "shell/gtk/page_permissions.hpp"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/permission_store.hpp"
#include "shell/gtk/private_file.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kDialogTitle[] = "Toestemming";
// Far more than any number of remembered answers; a larger file is not ours.
constexpr std::size_t kMaxStoreFile = 1024 * 1024;

struct Pending;

// A window's prompts: one open at a time, the rest waiting in order, one entry per
// origin and kind. Answers given during the current page load settle later requests of
// the same origin and kind without a prompt, so a burst costs one answer per kind.
struct Permissions {
  GtkWindow* window = nullptr;
  PageCheck admitted;
  std::string store_path;
  std::deque<std::unique_ptr<Pending>> waiting;
  std::unique_ptr<Pending> asking;  // the request behind the open prompt
  GtkWidget* prompt = nullptr;
  std::map<std::pair<std::string, PermissionKind>, bool> answered;
};

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::geolocation;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) return PermissionKind::camera_and_microphone;
    if (video) return PermissionKind::camera;
    if (audio) return PermissionKind::microphone;
    return PermissionKind::other;
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::clipboard_read;
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return PermissionKind::pointer_lock;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return PermissionKind::storage_access;
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return PermissionKind::media_keys;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::notification;
  return PermissionKind::other;
}

PermissionStore read_store(const std::string& path) {
  std::optional<std::string> contents = read_private_file(path, kMaxStoreFile);
  return contents ? PermissionStore::parse(*contents) : PermissionStore{};
}

// Written beside the old file and renamed over it, so a crash while saving leaves the
// earlier answers whole.
void remember(const std::string& path, const std::string& origin, PermissionKind kind, bool allowed) {
  PermissionStore store = read_store(path);
  store.remember(origin, kind, allowed);
  (void)write_private_file(path, store.serialize());  // unsaved: the user is asked again
}

// Requests of one origin and kind that wait for one answer, each with a reference.
struct Pending {
  std::string origin;
  PermissionKind kind;
  std::vector<GObjectPtr<WebKitPermissionRequest>> requests;

  void settle(bool allowed) {
    for (auto& request : requests) {
      if (allowed) {
        webkit_permission_request_allow(request.get());
      } else {
        webkit_permission_request_deny(request.get());
      }
    }
    requests.clear();
  }
};

// The open prompt's widgets; the prompt window owns it. `permissions` outlives every
// prompt: prompts are destroyed with their window, and the window's web view (which
// holds `permissions`) goes after.
struct Prompt {
  Permissions* permissions;
  GtkWidget* remember;
  bool answered = false;
};

void show_next(Permissions& permissions);

// Settles what the open prompt asked (a prompt closed any other way, by Escape or the
// window closing, refuses) and opens the next one.
void settle_open_prompt(Permissions& permissions, bool allowed, bool keep) {
  std::unique_ptr<Pending> pending = std::move(permissions.asking);
  permissions.prompt = nullptr;
  if (!pending) return;
  permissions.answered[{pending->origin, pending->kind}] = allowed;
  pending->settle(allowed);
  if (keep) remember(permissions.store_path, pending->origin, pending->kind, allowed);
}

void answer(Prompt& prompt, bool allowed) {
  if (prompt.answered) return;
  prompt.answered = true;
  Permissions& permissions = *prompt.permissions;
  GtkWidget* dialog = permissions.prompt;
  settle_open_prompt(permissions, allowed, gtk_check_button_get_active(GTK_CHECK_BUTTON(prompt.remember)));
  gtk_window_destroy(GTK_WINDOW(dialog));
  show_next(permissions);
}

void on_allow(GtkWidget*, gpointer data) { answer(*static_cast<Prompt*>(data), true); }
void on_deny(GtkWidget*, gpointer data) { answer(*static_cast<Prompt*>(data), false); }

// Escape and the window manager's close button refuse, like "Weigeren".
gboolean on_close_request(GtkWindow*, gpointer data) {
  answer(*static_cast<Prompt*>(data), false);
  return TRUE;
}

// A prompt destroyed unanswered goes with its window, or with the page that asked: it
// refuses, and no next one opens.
void destroy_prompt(gpointer data) {
  auto* prompt = static_cast<Prompt*>(data);
  if (!prompt->answered) {
    prompt->answered = true;
    settle_open_prompt(*prompt->permissions, false, false);
  }
  delete prompt;
}

void ask(Permissions& permissions, const Pending& pending) {
  auto* prompt = new Prompt{};
  prompt->permissions = &permissions;

  GtkWidget* widget = gtk_window_new();
  permissions.prompt = widget;
  GtkWindow* dialog = GTK_WINDOW(widget);
  gtk_window_set_title(dialog, kDialogTitle);
  gtk_window_set_transient_for(dialog, permissions.window);
  gtk_window_set_modal(dialog, TRUE);
  gtk_window_set_destroy_with_parent(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(column, 18);
  gtk_widget_set_margin_bottom(column, 18);
  gtk_widget_set_margin_start(column, 18);
  gtk_widget_set_margin_end(column, 18);
  GtkWidget* question = gtk_label_new(permission_question(pending.kind, pending.origin).c_str());
  gtk_label_set_wrap(GTK_LABEL(question), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(question), 40);
  gtk_label_set_xalign(GTK_LABEL(question), 0);
  gtk_box_append(GTK_BOX(column), question);
  prompt->remember = gtk_check_button_new_with_mnemonic("_Onthouden");
  gtk_box_append(GTK_BOX(column), prompt->remember);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  GtkWidget* deny = gtk_button_new_with_mnemonic("_Weigeren");
  GtkWidget* allow = gtk_button_new_with_mnemonic("_Toestaan");
  gtk_widget_add_css_class(allow, "suggested-action");
  g_signal_connect(deny, "clicked", G_CALLBACK(on_deny), prompt);
  g_signal_connect(allow, "clicked", G_CALLBACK(on_allow), prompt);
  gtk_box_append(GTK_BOX(buttons), deny);
  gtk_box_append(GTK_BOX(buttons), allow);
  gtk_box_append(GTK_BOX(column), buttons);
  gtk_window_set_child(dialog, column);

  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(widget, keys);
  g_signal_connect(dialog, "close-request", G_CALLBACK(on_close_request), prompt);

  g_object_set_data_full(G_OBJECT(dialog), "velomir-prompt", prompt, destroy_prompt);
  // The safe answer has the keyboard: Enter alone never grants anything.
  gtk_window_set_default_widget(dialog, deny);
  gtk_window_present(dialog);
  gtk_widget_grab_focus(deny);
}

void show_next(Permissions& permissions) {
  if (permissions.asking || permissions.waiting.empty()) return;
  permissions.asking = std::move(permissions.waiting.front());
  permissions.waiting.pop_front();
  ask(permissions, *permissions.asking);
}

// Joins a request to the prompt that asks, or will ask, the same; an answer given
// during this page load settles it at once.
void queue(Permissions& permissions, WebKitPermissionRequest* request, const std::string& origin,
           PermissionKind kind) {
  auto known = permissions.answered.find({origin, kind});
  if (known != permissions.answered.end()) {
    if (known->second) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return;
  }
  GObjectPtr<WebKitPermissionRequest> held(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
  auto same = [&](const std::unique_ptr<Pending>& pending) {
    return pending && pending->origin == origin && pending->kind == kind;
  };
  if (same(permissions.asking)) {
    permissions.asking->requests.push_back(std::move(held));
    return;
  }
  for (auto& pending : permissions.waiting) {
    if (same(pending)) {
      pending->requests.push_back(std::move(held));
      return;
    }
  }
  auto pending = std::make_unique<Pending>();
  pending->origin = origin;
  pending->kind = kind;
  pending->requests.push_back(std::move(held));
  permissions.waiting.push_back(std::move(pending));
  show_next(permissions);
}

// A new page starts afresh: what the last one was answered no longer holds, and what it
// asked and nobody answered is refused (it is gone).
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* permissions = static_cast<Permissions*>(data);
  permissions->answered.clear();
  for (auto& pending : permissions->waiting) pending->settle(false);
  permissions->waiting.clear();
  if (permissions->prompt) gtk_window_destroy(GTK_WINDOW(permissions->prompt));
}

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer data) {
  auto* permissions = static_cast<Permissions*>(data);
  PermissionKind kind = kind_of(request);
  const char* uri = webkit_web_view_get_uri(webview);
  Result<url::Url> page = url::parse(uri ? uri : "");
  std::string origin = page ? page->origin().serialize() : std::string();
  bool builtin = origin == kBuiltinOrigin;
  bool admitted = page && !page->origin().is_opaque() && permissions->admitted &&
                  permissions->admitted(*page);
  PermissionAction action = decide_permission(kind, origin, builtin, admitted,
                                              read_store(permissions->store_path));
  switch (action) {
    case PermissionAction::engine_default:
      return FALSE;
    case PermissionAction::allow:
      webkit_permission_request_allow(request);
      return TRUE;
    case PermissionAction::deny:
      webkit_permission_request_deny(request);
      return TRUE;
    case PermissionAction::ask:
      queue(*permissions, request, origin, kind);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

std::string page_permissions_file(const std::string& identifier) {
  return std::string(g_get_user_data_dir()) + G_DIR_SEPARATOR_S + identifier + G_DIR_SEPARATOR_S +
         "page-permissions";
}

void handle_page_permissions(GtkWindow* window, WebKitWebView* webview, PageCheck admitted,
                             std::string store_path) {
  auto* permissions = new Permissions{};
  permissions->window = window;
  permissions->admitted = std::move(admitted);
  permissions->store_path = std::move(store_path);
  g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), permissions);
  g_signal_connect_data(webview, "permission-request", G_CALLBACK(on_permission_request), permissions,
                        [](gpointer data, GClosure*) {
                          auto* permissions = static_cast<Permissions*>(data);
                          // A prompt still open would point here: close it first.
                          if (permissions->prompt) gtk_window_destroy(GTK_WINDOW(permissions->prompt));
                          delete permissions;
                        },
                        G_CONNECT_DEFAULT);
}

}  // namespace velomir::shell::gtk
