// The request is judged by the page at the top of the window: WebKitGTK doesn't say
// which frame asks, and frames of other origins may only ask where the page allowed
// them to (permissions policy), so the page is the one answerable. The file of
// remembered answers is read on each request, so deleting it resets them at once.
#include "shell/gtk/page_permissions.hpp"

#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/permission_store.hpp"
#include "shell/gtk/private_file.hpp"
#include "url/url.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kDialogTitle[] = "Toestemming";
// Far more than any number of remembered answers; a larger file is not ours.
constexpr std::size_t kMaxStoreFile = 1024 * 1024;

struct Permissions {
  GtkWindow* window;
  PageCheck admitted;
  std::string store_path;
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

// One open prompt: the request waits for its answer; a prompt closed any other way
// (the window closing, Escape) refuses it.
struct Prompt {
  GtkWidget* dialog;
  GtkWidget* remember;
  GObjectPtr<WebKitPermissionRequest> request;  // a reference of the prompt's own
  std::string origin;
  PermissionKind kind;
  std::string store_path;
  bool answered = false;
};

void answer(Prompt& prompt, bool allowed) {
  if (prompt.answered) return;
  prompt.answered = true;
  if (allowed) {
    webkit_permission_request_allow(prompt.request.get());
  } else {
    webkit_permission_request_deny(prompt.request.get());
  }
  if (gtk_check_button_get_active(GTK_CHECK_BUTTON(prompt.remember))) {
    remember(prompt.store_path, prompt.origin, prompt.kind, allowed);
  }
  gtk_window_destroy(GTK_WINDOW(prompt.dialog));
}

void on_allow(GtkWidget*, gpointer data) { answer(*static_cast<Prompt*>(data), true); }
void on_deny(GtkWidget*, gpointer data) { answer(*static_cast<Prompt*>(data), false); }

void destroy_prompt(gpointer data) {
  auto* prompt = static_cast<Prompt*>(data);
  if (!prompt->answered) webkit_permission_request_deny(prompt->request.get());
  delete prompt;
}

void ask(GtkWindow* parent, WebKitPermissionRequest* request, const std::string& origin,
         PermissionKind kind, const std::string& store_path) {
  auto* prompt = new Prompt{};
  prompt->request.reset(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
  prompt->origin = origin;
  prompt->kind = kind;
  prompt->store_path = store_path;

  prompt->dialog = gtk_window_new();
  GtkWindow* dialog = GTK_WINDOW(prompt->dialog);
  gtk_window_set_title(dialog, kDialogTitle);
  gtk_window_set_transient_for(dialog, parent);
  gtk_window_set_modal(dialog, TRUE);
  gtk_window_set_destroy_with_parent(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(column, 18);
  gtk_widget_set_margin_bottom(column, 18);
  gtk_widget_set_margin_start(column, 18);
  gtk_widget_set_margin_end(column, 18);
  GtkWidget* question = gtk_label_new(permission_question(kind, origin).c_str());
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

  // Escape refuses, like closing the prompt.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(prompt->dialog, keys);

  g_object_set_data_full(G_OBJECT(dialog), "velomir-prompt", prompt, destroy_prompt);
  // The safe answer has the keyboard: Enter alone never grants anything.
  gtk_window_set_default_widget(dialog, deny);
  gtk_window_present(dialog);
  gtk_widget_grab_focus(deny);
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
      ask(permissions->window, request, origin, kind, permissions->store_path);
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
  auto* permissions = new Permissions{window, std::move(admitted), std::move(store_path)};
  g_signal_connect_data(webview, "permission-request", G_CALLBACK(on_permission_request), permissions,
                        [](gpointer data, GClosure*) { delete static_cast<Permissions*>(data); },
                        G_CONNECT_DEFAULT);
}

}  // namespace velomir::shell::gtk
