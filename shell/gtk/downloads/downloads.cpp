#include "shell/gtk/downloads/downloads.hpp"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libsoup/soup.h>

#include "shell/gtk/core/webkit_app.hpp"
#include "shell/gtk/downloads/download_bar.hpp"
#include "shell/files/download_destination.hpp"
#include "shell/gtk/core/glib_ptr.hpp"
#include "shell/files/download_file.hpp"
#include "shell/gtk/core/top_document_press.hpp"
#include "shell/gtk/core/webkit_window.hpp"
#include "shell/gtk/downloads/download_only_window.hpp"
#include "shell/download_admission.hpp"
#include "shell/download_burst.hpp"
#include "shell/texts.hpp"
#include "shell/window_presence.hpp"

namespace velomir::shell::gtk {

using gtk::GCharPtr;
using gtk::GObjectPtr;
using gtk::GVariantPtr;

namespace {
// Downloads of a burst waiting for the user's answer. Each keeps its connection open
// until then; more than this before an answer are refused outright.
constexpr std::size_t kMaxHeld = 100;
}  // namespace

struct WindowDownloads {
  gtk::DownloadBar bar;
  // Which downloads may begin: the user's choices of addresses, and the scheme rule.
  DownloadAdmission admission;
  DownloadBurst burst;
  // The window's count of presses when its top document last reported one as its own.
  std::uint64_t top_document_press = 0;
  // Downloads waiting for the answer to the bar's question, each with a reference.
  std::vector<WebKitDownload*> held;

  ~WindowDownloads() {
    for (WebKitDownload* download : held) {
      webkit_download_cancel(download);
      g_object_unref(download);
    }
  }
};

namespace {

constexpr const char* kJobKey = "velomir-download";
// Progress text is redrawn at most this often; a fast download reports every few
// kilobytes, and redrawing each time would slow it down.
constexpr gint64 kProgressIntervalUs = 100 * 1000;

constexpr const char* kReasonFolder = texts::kDownloadFolderNotWritable;
constexpr const char* kReasonSave = texts::kDownloadNotSaved;
constexpr const char* kReasonDiskFull = texts::kDownloadDiskFull;
constexpr const char* kReasonNetwork = texts::kDownloadConnectionLost;
constexpr const char* kReasonCancelled = texts::kDownloadCancelled;
constexpr const char* kReasonOther = texts::kDownloadFailed;
constexpr const char* kTitleSaved = texts::kDownloadCompleteTitle;
constexpr const char* kTitleFailed = texts::kDownloadFailedTitle;
constexpr const char* kBurstQuestion = texts::kDownloadBurstQuestion;

struct Job {
  WebKitDownload* download = nullptr;  // the job is the download's own data
  std::weak_ptr<WebkitWindow> window;
  std::weak_ptr<WebkitApp> app;
  bool allowed = false;
  bool failed = false;
  bool shown = false;
  gtk::DownloadBar::RowId row = 0;
  std::string suggested;
  std::string name;
  std::string folder;
  std::string partial_folder;
  std::string reason;
  gint64 last_progress = 0;
};

Job* job_of(WebKitDownload* download) {
  auto* job = static_cast<std::shared_ptr<Job>*>(g_object_get_data(G_OBJECT(download), kJobKey));
  return job ? job->get() : nullptr;
}

std::shared_ptr<WebkitWindow> window_of(WebkitApp& app, WebKitWebView* view) {
  return view ? app.window_of(view) : nullptr;
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

// What the engine tells of the download, for the admission rule (shell/download_admission.hpp).
// The engine doesn't say which frame started it; a request a page made carries that
// page's address (or origin) as its Referer, and blob and data requests carry none.
DownloadFacts facts_of(WebkitWindow& window, WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  WebKitURIResponse* response = webkit_download_get_response(download);
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  return {text_or_empty(webkit_uri_request_get_uri(request)),
          response ? text_or_empty(webkit_uri_response_get_uri(response)) : "",
          text_or_empty(webkit_web_view_get_uri(window.webview)),
          headers ? text_or_empty(soup_message_headers_get_one(headers, "Referer")) : ""};
}

bool may_download(WebkitWindow& window, WebKitDownload* download) {
  return window.downloads && window.downloads->admission.admit(facts_of(window, download));
}

std::string reason_for(WebKitDownload* download, const GError* error) {
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return kReasonCancelled;
  }
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION)) {
    if (error->message != nullptr && g_strrstr(error->message, g_strerror(ENOSPC)) != nullptr) return kReasonDiskFull;
    return kReasonSave;
  }
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint status = response ? webkit_uri_response_get_status_code(response) : 0;
  if (status >= 400) return texts::download_refused_by_server(status);
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK)) return kReasonNetwork;
  return kReasonOther;
}

void tell_if_away(Job& job, const std::string& title, const std::string& body) {
  auto window = job.window.lock();
  auto app = job.app.lock();
  // The same rule as the notify command: only when the window is not in front.
  if (!window || !app || app->notifications == nullptr || in_front_of_user(WebviewWindow(window))) return;
  (void)app->notifications->show({title, body});
}

GAppLaunchContext* launch_context(const std::weak_ptr<WebkitWindow>& weak) {
  auto window = weak.lock();
  if (!window || window->window == nullptr) return nullptr;
  return G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window->window))));
}

void open_with_default(const std::string& path, const std::weak_ptr<WebkitWindow>& window) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (uri == nullptr) return;
  GObjectPtr<GAppLaunchContext> context(launch_context(window));
  // A file without a default application opens nothing; there is no one to tell but
  // the user, who sees that nothing opened.
  g_app_info_launch_default_for_uri_async(uri.get(), context.get(), nullptr, +[](GObject*, GAsyncResult* result, gpointer) {
    g_app_info_launch_default_for_uri_finish(result, nullptr);
  }, nullptr);
}

struct ShowRequest {
  std::string file;
  std::string folder;
  std::weak_ptr<WebkitWindow> window;
};

// The file manager shows the file itself when it offers FileManager1; otherwise the
// folder opens in whatever handles folders.
void show_in_folder(const std::string& file, const std::string& folder, const std::weak_ptr<WebkitWindow>& window) {
  auto* request = new ShowRequest{file, folder, window};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, +[](GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
    GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, nullptr));
    GCharPtr uri(g_filename_to_uri(request->file.c_str(), nullptr, nullptr));
    if (bus == nullptr || uri == nullptr) {
      open_with_default(request->folder, request->window);
      return;
    }
    const gchar* uris[] = {uri.get(), nullptr};
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer data) {
                             std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
                             GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
                             if (!reply) open_with_default(request->folder, request->window);
                           },
                           request.release());
  }, request);
}

// ---- the download's signals --------------------------------------------------------

// Gives a download its place and its row in the bar: from here on it runs.
void begin(WebkitWindow& window, WebKitDownload* download) {
  Job* job = job_of(download);
  if (!job || job->failed || !window.downloads) {
    webkit_download_cancel(download);
    return;
  }
  job->allowed = true;
  job->name = files::sanitize_download_name(job->suggested);
  job->folder = files::downloads_folder();
  job->row = window.downloads->bar.add(job->name, [download] {
    // The row only offers this while the download runs, and the download lives until
    // it has finished.
    webkit_download_cancel(download);
  });
  job->shown = true;
  Result<std::string> partial = files::make_partial_folder(job->folder);
  if (!partial) {
    job->reason = kReasonFolder;
    webkit_download_cancel(download);
    return;
  }
  job->partial_folder = *partial;
  // The engine creates the file itself and refuses to replace one; in our own new
  // folder there is none. (Given an existing file, the engine would delete it.)
  webkit_download_set_allow_overwrite(download, FALSE);
  std::string destination = job->partial_folder + "/" + job->name;
  webkit_download_set_destination(download, destination.c_str());
}

// The user's answer for the held downloads: they start, or they are cancelled and leave
// nothing behind. Later ones of the same burst get the same answer without a question.
void answer_burst(const std::weak_ptr<WebkitWindow>& weak, bool allowed) {
  auto window = weak.lock();
  if (!window || !window->downloads) return;
  WindowDownloads& downloads = *window->downloads;
  downloads.burst.answer(allowed, window->activation.presses());
  std::vector<WebKitDownload*> held = std::move(downloads.held);
  downloads.held.clear();
  for (WebKitDownload* download : held) {
    if (allowed) {
      begin(*window, download);
    } else {
      webkit_download_cancel(download);
    }
    g_object_unref(download);
  }
}

void hold(WebkitWindow& window, WebKitDownload* download) {
  WindowDownloads& downloads = *window.downloads;
  if (downloads.held.size() >= kMaxHeld) {
    webkit_download_cancel(download);
    return;
  }
  downloads.held.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
}

// The destination is decided later for a held download: the engine waits for it (or
// for the cancel) without saving anything meanwhile.
gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  Job* job = job_of(download);
  auto window = job ? job->window.lock() : nullptr;
  if (!job || !window || !window->downloads || !may_download(*window, download)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  job->suggested = suggested ? suggested : "";
  switch (window->downloads->burst.admit(window->activation.presses())) {
    case BurstVerdict::start:
      begin(*window, download);
      break;
    case BurstVerdict::ask: {
      hold(*window, download);
      std::weak_ptr<WebkitWindow> weak = window;
      window->downloads->bar.ask(
          kBurstQuestion, [weak] { answer_burst(weak, true); }, [weak] { answer_burst(weak, false); });
      break;
    }
    case BurstVerdict::hold:
      hold(*window, download);
      break;
    case BurstVerdict::refuse:
      webkit_download_cancel(download);
      break;
  }
  return TRUE;
}

void on_received_data(WebKitDownload* download, guint64, gpointer) {
  Job* job = job_of(download);
  auto window = job ? job->window.lock() : nullptr;
  if (!job || !job->shown || !window || !window->downloads) return;
  gint64 now = g_get_monotonic_time();
  if (now - job->last_progress < kProgressIntervalUs) return;
  job->last_progress = now;
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint64 total = response ? webkit_uri_response_get_content_length(response) : 0;
  window->downloads->bar.progress(job->row, webkit_download_get_received_data_length(download), total);
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  Job* job = job_of(download);
  if (!job) return;
  job->failed = true;
  if (job->reason.empty()) job->reason = reason_for(download, error);
}

void finish_failed(Job& job, WebkitWindow* window) {
  if (!job.partial_folder.empty()) files::remove_partial_folder(job.partial_folder);
  if (!job.shown) return;
  if (window && window->downloads) window->downloads->bar.failed(job.row, job.reason);
  tell_if_away(job, kTitleFailed, job.name + ": " + job.reason);
}

void on_finished(WebKitDownload* download, gpointer) {
  Job* job = job_of(download);
  if (job) {
    auto window = job->window.lock();
    if (job->failed || !job->allowed) {
      finish_failed(*job, window.get());
    } else {
      Result<std::string> saved =
          files::publish_download(job->partial_folder + "/" + job->name, job->folder, job->name);
      if (!saved) {
        job->reason = kReasonSave;
        finish_failed(*job, window.get());
      } else {
        files::remove_partial_folder(job->partial_folder);
        std::string name = GCharPtr(g_path_get_basename(saved->c_str())).get();
        if (window && window->downloads) {
          std::weak_ptr<WebkitWindow> weak = window;
          window->downloads->bar.saved(
              job->row, name, [path = *saved, weak] { open_with_default(path, weak); },
              [path = *saved, folder = job->folder, weak] { show_in_folder(path, folder, weak); });
        }
        tell_if_away(*job, kTitleSaved, name);
      }
    }
  }
  g_object_unref(download);  // the reference taken when it started
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  auto* app = static_cast<WebkitApp*>(data);
  auto job = std::make_shared<Job>();
  job->download = download;
  // A window opened only for this download hands it to its opener and closes.
  job->window = window_for_download(window_of(*app, webkit_download_get_web_view(download)));
  job->app = std::static_pointer_cast<WebkitApp>(app->self.lock());
  g_object_ref(download);
  g_object_set_data_full(G_OBJECT(download), kJobKey, new std::shared_ptr<Job>(job),
                         [](gpointer p) { delete static_cast<std::shared_ptr<Job>*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
  // A download of anything but the web, a blob or a data address (the context menu's
  // "Download Linked File" on a link to a local file, say) stops here, before the engine
  // is given anywhere to save it; deciding its destination refuses it again.
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!DownloadAdmission::may_ever_download(text_or_empty(uri))) webkit_download_cancel(download);
}

// ---- the window's side -----------------------------------------------------------

// The user's choice of `uri` in the window. It is the top document's own when the
// user's latest press is one the top document reported (a frame's press never is).
void remember_choice(WebkitWindow& window, const char* uri) {
  if (uri == nullptr || !window.downloads) return;
  const std::uint64_t presses = window.activation.presses();
  window.downloads->admission.remember_choice(uri, presses != 0 && window.downloads->top_document_press == presses);
}

gboolean note_clicks(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (webkit_navigation_action_is_user_gesture(action)) {
      remember_choice(*static_cast<WebkitWindow*>(data),
                      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    }
  }
  return FALSE;  // only watching; the window decides
}

// The menu's download items (linked file, image, video or audio) are the user's choice
// of what was under the pointer.
gboolean note_context_menu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult* hit, gpointer data) {
  auto& window = *static_cast<WebkitWindow*>(data);
  if (webkit_hit_test_result_context_is_link(hit)) remember_choice(window, webkit_hit_test_result_get_link_uri(hit));
  if (webkit_hit_test_result_context_is_image(hit)) remember_choice(window, webkit_hit_test_result_get_image_uri(hit));
  if (webkit_hit_test_result_context_is_media(hit)) remember_choice(window, webkit_hit_test_result_get_media_uri(hit));
  return FALSE;
}

// The top document reports each press of the user's that it received, ahead of what its
// handlers then ask for.
gboolean note_top_document_press(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto& window = *static_cast<WebkitWindow*>(data);
  if (window.downloads && g_strcmp0(webkit_user_message_get_name(message), kTopDocumentPressMessage) == 0) {
    window.downloads->top_document_press = window.activation.presses();
  }
  return FALSE;  // only watching; the window takes the message
}

}  // namespace

void watch_downloads(WebkitApp& app) {
  g_signal_connect(app.network_session, "download-started", G_CALLBACK(on_download_started), &app);
}

void install_downloads(WebkitWindow& window, GtkBox* content) {
  window.downloads = std::make_shared<WindowDownloads>();
  gtk_box_append(content, window.downloads->bar.widget());
  g_signal_connect(window.webview, "decide-policy", G_CALLBACK(note_clicks), &window);
  g_signal_connect(window.webview, "context-menu", G_CALLBACK(note_context_menu), &window);
  g_signal_connect(window.webview, "user-message-received", G_CALLBACK(note_top_document_press), &window);
}

gboolean download_if_undisplayable(WebKitPolicyDecision* decision) {
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_mime_type_supported(response_decision)) return FALSE;
  guint status = webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response_decision));
  // Empty answers and errors are no files; the engine's default handles them.
  if (status == SOUP_STATUS_NO_CONTENT || status == SOUP_STATUS_RESET_CONTENT || status >= 300) return FALSE;
  webkit_policy_decision_download(decision);
  return TRUE;
}

}  // namespace velomir::shell::gtk
