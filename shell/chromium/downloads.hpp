// Downloads on Chromium: Chromium saves every download into VeloMir's staging folder
// under its own id ("allowAndName") and tells of each (Browser.downloadWillBegin,
// Browser.downloadProgress); VeloMir decides by the shell's rules which may go on
// (shell/download_admission.hpp, shell/download_burst.hpp, the window's presses), cancels
// the rest, and gives a complete file its name in the user's Downloads folder without
// replacing anything. Chromium shows no download bar of ours, so the user hears of every
// saved or failed download through a notification. A burst from one press asks once, in
// a notification with two actions (notification_question.hpp): its downloads go on into
// the staging folder meanwhile, and reach Downloads only if the answer is yes.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/chromium/devtools_connection.hpp"
#include "shell/chromium/download_staging.hpp"
#include "shell/chromium/notification_question.hpp"
#include "shell/download_admission.hpp"
#include "shell/download_burst.hpp"

namespace velomir::shell::chromium {

struct ChromiumApp;
struct ChromiumWindow;

class ChromiumDownloads {
 public:
  // Takes charge of the default browser context's downloads at once, before any page
  // runs. Chromium's downloads can't be left to it: when it doesn't agree, the engine
  // ends.
  ChromiumDownloads(ChromiumApp& app, DevToolsConnection& connection);
  ChromiumDownloads(const ChromiumDownloads&) = delete;
  ChromiumDownloads& operator=(const ChromiumDownloads&) = delete;

 private:
  // A window's part of the rules: the addresses it chose, and its bursts.
  struct WindowRules {
    std::weak_ptr<ChromiumWindow> window;
    DownloadAdmission admission;
    DownloadBurst burst;
    // The press whose first download started last, and when.
    std::uint64_t first_started = 0;
    std::chrono::steady_clock::time_point burst_began{};
    // The burst's question while it is open.
    std::unique_ptr<NotificationQuestion> question;
  };
  enum class Decision { go, hold, ask, refuse };
  struct Download {
    std::weak_ptr<ChromiumWindow> window;
    bool refused = false;
    bool held = false;           // waits for the answer to its burst's question
    bool completed = false;      // Chromium finished it while it was held
    bool cancel_again = false;   // Chromium didn't know it yet when it was cancelled
    bool awaiting_file = false;  // reported complete before its file was in place
    std::string name;            // the file's name, made safe
    std::string folder;          // the user's Downloads folder
    std::string partial_folder;  // our private folder in it, until the file has its name
  };

  void will_begin(const nlohmann::json& params);
  void progressed(const nlohmann::json& params);
  // Whether the download of `url`, started in `frame_id` of `window` (or as the first
  // document of a window `window` opened for it), may go on, waits for the burst's
  // question (asking it first), or is refused.
  Decision decide(ChromiumWindow& window, const std::string& frame_id, const std::string& url,
                  bool window_opened_for_it);
  // The download will be saved: its place in the Downloads folder is made. False when
  // there is none (the download is then refused, and the user told).
  bool accept(const std::string& guid, Download& download);
  void ask(const std::shared_ptr<ChromiumWindow>& window, WindowRules& rules);
  // The page target `target_id` is gone: a question of its window is no.
  void window_gone(const std::string& target_id);
  // The user's answer to the burst question of `window`.
  void answered(const ChromiumWindow* window, bool yes);
  // A held download goes on, or goes.
  void release(const std::string& guid, bool allowed);
  void refuse(const std::string& guid);
  // A name appeared in the staging folder (StagingWatch).
  void appeared(const std::string& name, bool whole);
  // The download is done with: nothing of it may stay in the staging folder from now on.
  void end(const std::string& guid);
  void saved(Download& download, const std::string& guid);
  void failed(Download& download, const std::string& reason);
  void tell(const std::string& title, const std::string& body);
  WindowRules& rules_of(const std::shared_ptr<ChromiumWindow>& window);

  ChromiumApp& app_;
  DevToolsConnection& connection_;
  std::string staging_;
  std::map<const ChromiumWindow*, WindowRules> rules_;
  std::map<std::string, Download> downloads_;  // by Chromium's id
  // Held downloads of one window, at most: the rest of a burst past this is refused.
  static constexpr std::size_t kMaxHeld = 100;
  // The latest ids that ended, oldest first: a file of theirs that Chromium makes late goes.
  std::set<std::string> ended_;
  std::deque<std::string> ended_order_;
  std::vector<Subscription> subscriptions_;
  std::unique_ptr<StagingWatch> watch_;
};

}  // namespace velomir::shell::chromium
