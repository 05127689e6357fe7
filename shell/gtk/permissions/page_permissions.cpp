// The engine's side of pages' permission requests: WebKit's request objects, and the
// dialog that asks. What to do with a request and how requests wait for the user is
// the shell's (permission_requests.hpp). The file of remembered answers is read on each
// request, so deleting it resets them at once.
#include "shell/gtk/permissions/page_permissions.hpp"

#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/core/dialog_layout.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/gtk/core/private_file.hpp"
#include "shell/permission_requests.hpp"
#include "shell/permission_store.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr char kPromptKey[] = "velomir-prompt";
// Far more than any number of remembered answers; a larger file is not ours.
constexpr std::size_t kMaxStoreFile = 1024 * 1024;

using HeldRequest = GObjectPtr<WebKitPermissionRequest>;

void settle(HeldRequest& request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request.get());
  } else {
    webkit_permission_request_deny(request.get());
  }
}

struct Permissions;
void ask(Permissions& permissions, const PermissionQuestion& question);

// A window's permission requests and the dialog of the one being asked.
struct Permissions {
  GtkWindow* window = nullptr;
  PageCheck admitted;
  std::string store_path;
  GtkWidget* prompt = nullptr;  // the open question's dialog
  PermissionRequests<HeldRequest> requests{
      settle, [this](const PermissionQuestion& question) { ask(*this, question); }};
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
void remember(const std::string& path, const PermissionQuestion& question, bool allowed) {
  PermissionStore store = read_store(path);
  store.remember(question.origin, question.kind, allowed);
  (void)write_private_file(path, store.serialize());  // unsaved: the user is asked again
}

// The open dialog's widgets; the dialog owns it. `permissions` outlives every dialog:
// dialogs are destroyed with their window, and the window's web view (which holds
// `permissions`) goes after.
struct Prompt {
  Permissions* permissions;
  GtkWidget* remember;
  bool answered = false;
};

void answer(Prompt& prompt, bool allowed) {
  if (prompt.answered) return;
  prompt.answered = true;
  Permissions& permissions = *prompt.permissions;
  bool keep = gtk_check_button_get_active(GTK_CHECK_BUTTON(prompt.remember));
  if (keep && permissions.requests.asking()) {
    remember(permissions.store_path, *permissions.requests.asking(), allowed);
  }
  // Gone before the answer opens the next question's dialog; `prompt` goes with it.
  gtk_window_destroy(GTK_WINDOW(std::exchange(permissions.prompt, nullptr)));
  permissions.requests.answer(allowed);
}

void on_allow(GtkWidget*, gpointer data) { answer(*static_cast<Prompt*>(data), true); }
void on_deny(GtkWidget*, gpointer data) { answer(*static_cast<Prompt*>(data), false); }

// Escape and the window manager's close button refuse, like "Weigeren".
gboolean on_close_request(GtkWindow*, gpointer data) {
  answer(*static_cast<Prompt*>(data), false);
  return TRUE;
}

// A dialog destroyed unanswered goes with its window, or with the page that asked: it
// refuses, and no next one opens.
void destroy_prompt(gpointer data) {
  auto* prompt = static_cast<Prompt*>(data);
  if (!prompt->answered) {
    prompt->answered = true;
    prompt->permissions->prompt = nullptr;
    prompt->permissions->requests.abandon();
  }
  delete prompt;
}

// For a dialog whose question was settled another way. Its Prompt may outlive it (a
// dialog is freed when its last reference goes), and must then settle nothing.
void close_settled_prompt(GtkWidget* dialog) {
  static_cast<Prompt*>(g_object_get_data(G_OBJECT(dialog), kPromptKey))->answered = true;
  gtk_window_destroy(GTK_WINDOW(dialog));
}

void ask(Permissions& permissions, const PermissionQuestion& question) {
  auto* prompt = new Prompt{};
  prompt->permissions = &permissions;

  GtkWidget* widget = gtk_window_new();
  permissions.prompt = widget;
  GtkWindow* dialog = GTK_WINDOW(widget);
  gtk_window_set_title(dialog, texts::kPermissionTitle);
  gtk_window_set_transient_for(dialog, permissions.window);
  gtk_window_set_modal(dialog, TRUE);
  gtk_window_set_destroy_with_parent(dialog, TRUE);
  gtk_window_set_resizable(dialog, FALSE);

  GtkWidget* column = dialog_column();
  GtkWidget* text = gtk_label_new(permission_question(question.kind, question.origin).c_str());
  gtk_label_set_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 40);
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_box_append(GTK_BOX(column), text);
  prompt->remember = gtk_check_button_new_with_mnemonic(texts::kPermissionRemember);
  gtk_box_append(GTK_BOX(column), prompt->remember);

  GtkWidget* deny = gtk_button_new_with_mnemonic(texts::kDeny);
  GtkWidget* allow = gtk_button_new_with_mnemonic(texts::kAllow);
  g_signal_connect(deny, "clicked", G_CALLBACK(on_deny), prompt);
  g_signal_connect(allow, "clicked", G_CALLBACK(on_allow), prompt);
  gtk_box_append(GTK_BOX(column), answer_row(deny, allow));
  gtk_window_set_child(dialog, column);

  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(widget, keys);
  g_signal_connect(dialog, "close-request", G_CALLBACK(on_close_request), prompt);

  g_object_set_data_full(G_OBJECT(dialog), kPromptKey, prompt, destroy_prompt);
  // The safe answer has the keyboard: Enter alone never grants anything.
  gtk_window_set_default_widget(dialog, deny);
  gtk_window_present(dialog);
  gtk_widget_grab_focus(deny);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* permissions = static_cast<Permissions*>(data);
  if (permissions->requests.new_page() && permissions->prompt) {
    close_settled_prompt(std::exchange(permissions->prompt, nullptr));
  }
}

// WebKitGTK doesn't say which frame asks: the request is judged by the window's page.
gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request,
                               gpointer data) {
  auto* permissions = static_cast<Permissions*>(data);
  PermissionKind kind = kind_of(request);
  const char* uri = webkit_web_view_get_uri(webview);
  PermissionDecision decision = decide_permission(kind, uri ? uri : "", permissions->admitted,
                                                  read_store(permissions->store_path));
  switch (decision.action) {
    case PermissionAction::engine_default:
      return FALSE;
    case PermissionAction::allow:
      webkit_permission_request_allow(request);
      return TRUE;
    case PermissionAction::deny:
      webkit_permission_request_deny(request);
      return TRUE;
    case PermissionAction::ask:
      permissions->requests.add({std::move(decision.origin), kind},
                                HeldRequest(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))));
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
                          // A dialog still open would point here: its question is
                          // refused and the dialog closed first.
                          permissions->requests.abandon();
                          if (permissions->prompt) close_settled_prompt(permissions->prompt);
                          delete permissions;
                        },
                        G_CONNECT_DEFAULT);
}

}  // namespace velomir::shell::gtk
