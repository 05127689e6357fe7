#include "shell/chromium/downloads.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "shell/chromium/chromium_app.hpp"
#include "shell/chromium/chromium_window.hpp"
#include "shell/chromium/download_staging.hpp"
#include "shell/chromium/engine_launch.hpp"
#include "shell/chromium/json_fields.hpp"
#include "shell/files/download_destination.hpp"
#include "shell/files/download_file.hpp"
#include "shell/texts.hpp"

namespace velomir::shell::chromium {

namespace {

// The script context of `frame_id` in the page's own world, in the window's page or in
// one of its frames of other sites.
const ExecutionContext* frame_context(const ChromiumWindow& window, const std::string& frame_id) {
  if (const ExecutionContext* context = window.page.contexts.of_frame(frame_id)) return context;
  for (const auto& [session, frame] : window.frames) {
    if (const ExecutionContext* context = frame->contexts.of_frame(frame_id)) return context;
  }
  return nullptr;
}

// The window whose page holds the frame a download started in.
std::shared_ptr<ChromiumWindow> window_of_download(ChromiumApp& app, const std::string& frame_id) {
  if (std::shared_ptr<ChromiumWindow> window = app.window_of_frame(frame_id)) return window;
  for (const auto& core : app.all_windows()) {
    ChromiumWindow& window = chromium_window(*core);
    if (frame_context(window, frame_id) != nullptr) return chromium_window(core);
    for (const auto& [session, frame] : window.frames) {
      if (frame->target_id == frame_id) return chromium_window(core);
    }
  }
  return nullptr;
}

// Nothing committed yet, or only the blank document a new window starts with.
bool has_shown_nothing(const ChromiumWindow& window) {
  return window.shown_top.empty() || window.shown_top.rfind("about:blank", 0) == 0;
}

std::string saving_failure(const Error& error) {
  return error.message == std::strerror(ENOSPC) ? texts::kDownloadDiskFull : texts::kDownloadNotSaved;
}

}  // namespace

ChromiumDownloads::ChromiumDownloads(ChromiumApp& app, DevToolsConnection& connection)
    : app_(app), connection_(connection) {
  Result<std::string> staging = prepare_staging_folder(chromium_profile_folder(app.context.config.identifier));
  if (!staging) {
    app_.fail_engine("Chromium's downloads have no folder: " + staging.error().message, 101);
    return;
  }
  staging_ = *staging;
  // Chromium's file work runs apart from its reports: a refused download's file can be
  // made after its last report, and only the folder itself tells of it.
  Result<std::unique_ptr<StagingWatch>> watch =
      StagingWatch::start(staging_, [this](const std::string& name, bool whole) { appeared(name, whole); });
  if (!watch) {
    app_.fail_engine("Chromium's downloads can't be watched: " + watch.error().message, 101);
    return;
  }
  watch_ = std::move(*watch);
  subscriptions_.push_back(connection_.subscribe(
      "Browser.downloadWillBegin", [this](const nlohmann::json& params) { will_begin(params); }));
  subscriptions_.push_back(connection_.subscribe(
      "Browser.downloadProgress", [this](const nlohmann::json& params) { progressed(params); }));
  connection_.send("Browser.setDownloadBehavior",
                   {{"behavior", "allowAndName"}, {"downloadPath", staging_}, {"eventsEnabled", true}},
                   [this](Result<nlohmann::json> answer) {
                     if (!answer) app_.fail_engine("Chromium's downloads can't be guarded: " + answer.error().message, 101);
                   });
}

ChromiumDownloads::WindowRules& ChromiumDownloads::rules_of(const std::shared_ptr<ChromiumWindow>& window) {
  // Rules of a window that has gone are dropped: its address may be a new window's.
  for (auto it = rules_.begin(); it != rules_.end();) {
    it = it->second.window.expired() ? rules_.erase(it) : std::next(it);
  }
  WindowRules& rules = rules_[window.get()];
  if (rules.window.expired()) rules.window = window;
  return rules;
}

bool ChromiumDownloads::may_go_on(ChromiumWindow& window, const std::string& frame_id, const std::string& url,
                                  bool window_opened_for_it) {
  if (window.closed || !DownloadAdmission::may_ever_download(url)) return false;
  const std::uint64_t presses = window.activation.presses();
  // Before the user's first press in the window, the page downloads nothing.
  if (presses == 0) return false;
  WindowRules& rules = rules_of(window.self.lock());
  switch (rules.burst.admit(presses)) {
    case BurstVerdict::start:
      break;
    case BurstVerdict::ask:
      // Chromium takes no question of ours into its window, and its own one about many
      // downloads doesn't act under the controller's download behaviour: the rest of
      // the press's burst is refused, as if the user had said no.
      rules.burst.answer(false, presses);
      return false;
    case BurstVerdict::hold:
    case BurstVerdict::refuse:
      return false;
  }
  // The press is fresh, unused, and came before the page set off to the address; or it
  // opened the window whose first document this download is.
  if (!window_opened_for_it && !window.activation.may_hand_off(url)) return false;
  // Chromium says which frame started it: the press chose it there, and the top
  // document's blobs must be its own.
  const bool in_top_document = window_opened_for_it || frame_id == window.target_id;
  rules.admission.remember_choice(url, in_top_document);
  const ExecutionContext* frame = frame_context(window, frame_id);
  const std::string page = window.shown_top.empty() ? window.admitted_top : window.shown_top;
  return rules.admission.admit({url, "", page, frame ? frame->origin : ""});
}

void ChromiumDownloads::will_begin(const nlohmann::json& params) {
  const std::string guid = string_field(params, "guid");
  if (!is_download_id(guid)) return;
  const std::string frame_id = string_field(params, "frameId");
  std::shared_ptr<ChromiumWindow> window = window_of_download(app_, frame_id);
  // A window opened only for this download (a link to a file in a new window, a popup
  // sent to one) closes, and the download is its opener's, judged there.
  bool opened_for_it = false;
  if (window && frame_id == window->target_id && has_shown_nothing(*window)) {
    if (std::shared_ptr<ChromiumWindow> opener = window->opener.lock(); opener && !opener->closed) {
      connection_.send("Target.closeTarget", {{"targetId", window->target_id}}, [](Result<nlohmann::json>) {});
      window = opener;
      opened_for_it = true;
    }
  }
  Download& download = downloads_[guid];
  if (!window || !may_go_on(*window, frame_id, string_field(params, "url"), opened_for_it)) {
    refuse(guid);
    return;
  }
  download.window = window;
  download.name = files::sanitize_download_name(string_field(params, "suggestedFilename"));
  download.folder = files::downloads_folder();
  Result<std::string> partial = files::make_partial_folder(download.folder);
  if (!partial) {
    refuse(guid);
    tell(texts::kDownloadFailedTitle, download.name + ": " + texts::kDownloadFolderNotWritable);
    return;
  }
  download.partial_folder = *partial;
}

void ChromiumDownloads::refuse(const std::string& guid) {
  downloads_[guid].refused = true;
  downloads_[guid].cancel_again = false;
  // Chromium may not know the id yet when it tells of the download's start: its next
  // report of it cancels it again.
  connection_.send("Browser.cancelDownload", {{"guid", guid}}, [this, guid](Result<nlohmann::json> answer) {
    auto it = downloads_.find(guid);
    if (it != downloads_.end()) it->second.cancel_again = !answer;
  });
  // What Chromium wrote so far goes now; what it still writes goes with its last report.
  remove_staged(staging_, guid);
}

void ChromiumDownloads::progressed(const nlohmann::json& params) {
  const std::string guid = string_field(params, "guid");
  if (!is_download_id(guid)) return;
  const std::string state = string_field(params, "state");
  auto it = downloads_.find(guid);
  if (state != "completed" && state != "canceled") {
    if (it == downloads_.end() || !it->second.refused) return;
    if (it->second.cancel_again) {
      refuse(guid);
    } else {
      remove_staged(staging_, guid);
    }
    return;
  }
  if (it == downloads_.end() || it->second.refused) {
    // Never one of the user's: nothing of it stays.
    remove_staged(staging_, guid);
  } else if (state == "completed") {
    struct stat info {};
    if (lstat(staged_file(staging_, guid).c_str(), &info) != 0 && errno == ENOENT) {
      // Told before Chromium's rename is seen: the file's arrival finishes it.
      it->second.awaiting_file = true;
      return;
    }
    saved(it->second, guid);
  } else {
    remove_staged(staging_, guid);
    failed(it->second, texts::kDownloadFailed);
  }
  end(guid);
}

void ChromiumDownloads::end(const std::string& guid) {
  downloads_.erase(guid);
  // A bounded memory: a file made this long after its download's end is none of its.
  constexpr std::size_t kEndedKept = 1024;
  if (ended_.insert(guid).second) ended_order_.push_back(guid);
  while (ended_order_.size() > kEndedKept) {
    ended_.erase(ended_order_.front());
    ended_order_.pop_front();
  }
}

void ChromiumDownloads::appeared(const std::string& name, bool whole) {
  // Chromium names its files "<id>" and "<id>.crdownload".
  const std::string guid = name.substr(0, name.find('.'));
  if (!is_download_id(guid)) return;
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) {
    // Not told of yet, its start decides; or done with, and nothing of it may stay.
    if (ended_.count(guid) != 0) remove_staged(staging_, guid);
    return;
  }
  if (it->second.refused) {
    remove_staged(staging_, guid);
  } else if (it->second.awaiting_file && whole && name == guid) {
    saved(it->second, guid);
    end(guid);
  }
}

void ChromiumDownloads::saved(Download& download, const std::string& guid) {
  Result<std::string> moved = move_staged(staged_file(staging_, guid), download.partial_folder, download.name);
  remove_staged(staging_, guid);
  if (!moved) return failed(download, saving_failure(moved.error()));
  Result<std::string> published = files::publish_download(*moved, download.folder, download.name);
  if (!published) return failed(download, saving_failure(published.error()));
  files::remove_partial_folder(download.partial_folder);
  char* name = g_path_get_basename(published->c_str());
  tell(texts::kDownloadCompleteTitle, name);
  g_free(name);
}

void ChromiumDownloads::failed(Download& download, const std::string& reason) {
  if (!download.partial_folder.empty()) files::remove_partial_folder(download.partial_folder);
  tell(texts::kDownloadFailedTitle, download.name + ": " + reason);
}

void ChromiumDownloads::tell(const std::string& title, const std::string& body) {
  // No bar of ours in Chromium's window: the user hears of it whether the window is in
  // front or not.
  if (app_.notifications != nullptr) (void)app_.notifications->show({title, body});
}

}  // namespace velomir::shell::chromium
