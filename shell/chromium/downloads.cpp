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
#include "shell/user_activation.hpp"
#include "url/url.hpp"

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
  // A window that goes takes its open question off the desktop, and its held downloads.
  subscriptions_.push_back(connection_.subscribe("Target.targetDestroyed", [this](const nlohmann::json& params) {
    window_gone(string_field(params, "targetId"));
  }));
  connection_.send("Browser.setDownloadBehavior",
                   {{"behavior", "allowAndName"}, {"downloadPath", staging_}, {"eventsEnabled", true}},
                   [this](Result<nlohmann::json> answer) {
                     if (!answer) app_.fail_engine("Chromium's downloads can't be guarded: " + answer.error().message, 101);
                   });
}

ChromiumDownloads::WindowRules& ChromiumDownloads::rules_of(const std::shared_ptr<ChromiumWindow>& window) {
  // Rules of a window that has gone are dropped (its question with them), and its held
  // downloads go: its address may be a new window's.
  std::vector<std::string> orphaned;
  for (const auto& [guid, download] : downloads_) {
    if (download.held && download.window.expired()) orphaned.push_back(guid);
  }
  for (const std::string& guid : orphaned) release(guid, false);
  for (auto it = rules_.begin(); it != rules_.end();) {
    it = it->second.window.expired() ? rules_.erase(it) : std::next(it);
  }
  WindowRules& rules = rules_[window.get()];
  if (rules.window.expired()) rules.window = window;
  return rules;
}

ChromiumDownloads::Decision ChromiumDownloads::decide(ChromiumWindow& window, const std::string& frame_id,
                                                      const std::string& url, bool window_opened_for_it) {
  if (window.closed || !DownloadAdmission::may_ever_download(url)) return Decision::refuse;
  const std::uint64_t presses = window.activation.presses();
  // Before the user's first press in the window, the page downloads nothing, and asks
  // nothing.
  if (presses == 0) return Decision::refuse;
  WindowRules& rules = rules_of(window.self.lock());
  const ExecutionContext* frame = frame_context(window, frame_id);
  const std::string page = window.shown_top.empty() ? window.admitted_top : window.shown_top;
  const DownloadFacts facts{url, "", page, frame ? frame->origin : ""};
  const auto now = std::chrono::steady_clock::now();
  if (rules.first_started != presses) {
    // The first of its press: the press is fresh, unused, and came before the page set
    // off to the address; or it opened the window whose first document this download is.
    if (!window_opened_for_it && !window.activation.may_hand_off(url)) return Decision::refuse;
    // Chromium says which frame started it: the press chose it there, and the top
    // document's blobs must be its own.
    const bool in_top_document = window_opened_for_it || frame_id == window.target_id;
    rules.admission.remember_choice(url, in_top_document);
    if (!rules.admission.admit(facts)) return Decision::refuse;
    rules.first_started = presses;
    rules.burst_began = now;
  } else if (!rules.admission.admit(facts)) {
    // A later one of the same press is the page's own doing.
    return Decision::refuse;
  }
  switch (rules.burst.admit(presses)) {
    case BurstVerdict::start:
      return Decision::go;
    case BurstVerdict::ask:
      // The question is the press's: a page can't bank a press to ask long after it.
      if (now - rules.burst_began > UserActivation::kSpan) {
        rules.burst.answer(false, presses);
        return Decision::refuse;
      }
      return Decision::ask;
    case BurstVerdict::hold:
      return Decision::hold;
    case BurstVerdict::refuse:
      return Decision::refuse;
  }
  return Decision::refuse;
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
  const Decision decision =
      window ? decide(*window, frame_id, string_field(params, "url"), opened_for_it) : Decision::refuse;
  if (decision == Decision::refuse) {
    refuse(guid);
    return;
  }
  download.window = window;
  download.name = files::sanitize_download_name(string_field(params, "suggestedFilename"));
  if (decision == Decision::go) {
    (void)accept(guid, download);
    return;
  }
  // Chromium goes on saving it into the staging folder, which only VeloMir reads; the
  // answer decides whether it leaves it.
  WindowRules& rules = rules_of(window);
  std::size_t held = 0;
  for (const auto& [other, kept] : downloads_) {
    if (kept.held && kept.window.lock() == window) ++held;
  }
  if (held >= kMaxHeld) {
    refuse(guid);
    return;
  }
  download.held = true;
  if (decision == Decision::ask) ask(window, rules);
}

bool ChromiumDownloads::accept(const std::string& guid, Download& download) {
  download.folder = files::downloads_folder();
  Result<std::string> partial = files::make_partial_folder(download.folder);
  if (!partial) {
    refuse(guid);
    tell(texts::kDownloadFailedTitle, download.name + ": " + texts::kDownloadFolderNotWritable);
    return false;
  }
  download.partial_folder = *partial;
  return true;
}

void ChromiumDownloads::ask(const std::shared_ptr<ChromiumWindow>& window, WindowRules& rules) {
  const Config& config = app_.context.config;
  // The body names the page that asks, as the window shows it.
  std::string asking = window->shown_top;
  if (Result<url::Url> page = url::parse(window->shown_top); page && !page->origin().is_opaque()) {
    asking = page->origin().serialize();
  }
  const ChromiumWindow* key = window.get();
  rules.question = NotificationQuestion::ask(
      {config.identifier, config.product_name, texts::kDownloadBurstQuestion, asking,
       without_mnemonic(texts::kAllow), without_mnemonic(texts::kDeny)},
      [this, key](bool yes) { answered(key, yes); });
}

void ChromiumDownloads::window_gone(const std::string& target_id) {
  for (auto& [key, rules] : rules_) {
    std::shared_ptr<ChromiumWindow> window = rules.window.lock();
    if (rules.question && (!window || window->target_id == target_id)) {
      rules.question.reset();
      answered(key, false);
      return;
    }
  }
}

void ChromiumDownloads::answered(const ChromiumWindow* window, bool yes) {
  auto it = rules_.find(window);
  if (it == rules_.end()) return;
  WindowRules& rules = it->second;
  std::shared_ptr<ChromiumWindow> open = rules.window.lock();
  // The answer came from the desktop, not from a press in the page: the burst goes on
  // under it until the user presses again.
  rules.burst.answer(yes && open && !open->closed, open ? open->activation.presses() : 0);
  // Dropped after its own answer: nothing more to take off the desktop.
  std::unique_ptr<NotificationQuestion> done = std::move(rules.question);
  std::vector<std::string> held;
  for (const auto& [guid, download] : downloads_) {
    if (download.held && download.window.lock().get() == window) held.push_back(guid);
  }
  for (const std::string& guid : held) release(guid, yes && open && !open->closed);
}

void ChromiumDownloads::release(const std::string& guid, bool allowed) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end() || !it->second.held) return;
  Download& download = it->second;
  download.held = false;
  const bool completed = download.completed;
  if (!allowed || !accept(guid, download)) {
    if (allowed) return end(guid);  // accept refused it and told the user
    refuse(guid);
    // Chromium tells nothing more of a finished one.
    if (completed) end(guid);
    return;
  }
  if (!completed) return;  // its last report saves it
  struct stat info {};
  if (lstat(staged_file(staging_, guid).c_str(), &info) != 0 && errno == ENOENT) {
    download.awaiting_file = true;
    return;
  }
  saved(download, guid);
  end(guid);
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
  if (it != downloads_.end() && it->second.held) {
    std::shared_ptr<ChromiumWindow> window = it->second.window.lock();
    if (!window || window->closed) return release(guid, false);
    if (state == "completed") {
      // Kept in the staging folder until the answer comes.
      it->second.completed = true;
    } else if (state == "canceled") {
      it->second.held = false;
      remove_staged(staging_, guid);
      end(guid);
    }
    return;
  }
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
