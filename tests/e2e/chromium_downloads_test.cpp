// Downloads on the Chromium engine, end to end: the real velomir on the system's
// Chromium under Xvfb, the web app's server on 127.0.0.1 handing out files, a private
// Downloads folder (named in user-dirs.dirs) and the recording notification server on a
// private session bus. Chromium shows no bar of VeloMir's, so the tests watch what the
// user gets: the files in Downloads, and the notification of each saved or failed one.
// A burst from one press asks once, in a notification with two actions, which the tests
// answer through the server as the user's click would (or close, as a dismissal does).
// A refused download is proven gone by a later one that arrives: Chromium tells of
// downloads in the order they begin.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>

#include "config/app_config.hpp"
#include "shell/texts.hpp"
#include "tests/e2e/download_pages.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"

namespace velomir::e2e {
namespace {

using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;

constexpr auto kSaved = std::chrono::seconds(60);

// How often the server was asked for a burst's file and for a named one.
struct Asked {
  std::atomic<int> bursts{0};
  std::atomic<int> named{0};
};

void file_routes(httplib::Server& http, std::shared_ptr<Asked> asked) {
  http.Get("/files/verslag", [](const httplib::Request&, httplib::Response& response) {
    attachment(response, "verslag.txt", "Verslag van de wedstrijd\n");
  });
  http.Get("/files/export", [](const httplib::Request&, httplib::Response& response) {
    attachment(response, "export.csv", "datum;score\n12-03;3-1\n");
  });
  http.Get("/files/named", [asked](const httplib::Request& request, httplib::Response& response) {
    ++asked->named;
    attachment(response, request.get_param_value("name"), "body of " + request.get_param_value("id"));
  });
  broken_download_route(http);
  http.Get("/files/burst", [asked](const httplib::Request& request, httplib::Response& response) {
    ++asked->bursts;
    const std::string n = request.get_param_value("n");
    attachment(response, "burst-" + n + ".txt", "stuk " + n + "\n");
  });
}

class ChromiumDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = desktop_.home() + "/Downloads";
    mkdir(folder_.c_str(), 0755);
    write_file(desktop_.environment().at("XDG_CONFIG_HOME") + "/user-dirs.dirs",
               "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    staging_ = desktop_.environment().at("XDG_DATA_HOME") + "/" + std::string(config::kIdentifier) +
               "/chromium/velomir-downloads";
    auto notifications = NotificationServerProcess::start(
        fixture_binary("velomir-test-notification-server"), desktop_.bus(), desktop_.home() + "/notifications.log",
        NotifyReplies::answer, test_fixtures::BodyMarkup::unsupported, test_fixtures::Actions::supported);
    ASSERT_TRUE(notifications) << notifications.error().message;
    notifications_ = std::move(notifications.value());
  }

  // VeloMir on Chromium with the web app, its window found.
  ::testing::AssertionResult launch() {
    app_ = std::make_unique<ScriptedWebApp>(kDownloadPageScript, [this](httplib::Server& http) { file_routes(http, asked_); });
    ::testing::AssertionResult launched = app_->launch(desktop_, {{"VELOMIR_ENGINE", "chromium"}});
    if (!launched) return launched;
    window_ = desktop_.find_window("Scripted web app", std::chrono::seconds(20)).value_or("");
    if (window_.empty()) return ::testing::AssertionFailure() << "no window";
    return ::testing::AssertionSuccess();
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  static std::vector<std::string> entries(const std::string& folder, const Environment& env) {
    std::vector<std::string> names;
    std::istringstream lines(run({"ls", "-A", "-1", folder}, env));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) names.push_back(line);
    }
    return names;
  }
  // Every entry of the Downloads folder, hidden ones too, sorted.
  std::vector<std::string> listing() const { return entries(folder_, desktop_.environment()); }
  std::vector<std::string> staged() const { return entries(staging_, desktop_.environment()); }
  // Chromium's last report of a refused download may still be on its way.
  bool staging_emptied() const {
    return eventually([&] { return staged().empty(); }, kSaved);
  }

  ::testing::AssertionResult saved(const std::string& name, const std::string& bytes) const {
    if (!eventually([&] { return exists(path(name)); }, kSaved)) {
      auto failure = ::testing::AssertionFailure() << name << " did not arrive; Downloads holds:";
      for (const auto& entry : listing()) failure << " \"" << entry << "\"";
      return failure << "\n" << app_->velomir().stderr_text();
    }
    const std::string got = read_file(path(name));
    if (got != bytes) return ::testing::AssertionFailure() << name << " holds \"" << got << "\"";
    return ::testing::AssertionSuccess();
  }

  static bool is_question(const Json& record) {
    const Json actions = record.value("actions", Json::array());
    return std::find(actions.begin(), actions.end(), Json("yes")) != actions.end();
  }
  // The notifications that tell of a download so far, as "summary|body".
  std::vector<std::string> told() const {
    std::vector<std::string> lines;
    for (const Json& record : notifications_->recorded()) {
      if (!is_question(record)) lines.push_back(record.value("summary", "") + "|" + record.value("body", ""));
    }
    return lines;
  }
  // The burst questions so far.
  std::vector<Json> questions() const {
    std::vector<Json> asked;
    for (const Json& record : notifications_->recorded()) {
      if (is_question(record)) asked.push_back(record);
    }
    return asked;
  }
  bool asked_at_least(std::size_t count) const {
    return eventually([&] { return questions().size() >= count; }, kSaved);
  }

  // The user's answer to a question: "yes" (Toestaan), "no" (Weigeren), or "closed":
  // the notification closed without either.
  void answer(const Json& question, const std::string& how) {
    const std::uint32_t id = question.at("id").get<std::uint32_t>();
    if (how != "closed") {
      auto clicked = notifications_->click(id, how, "");
      ASSERT_TRUE(clicked) << clicked.error().message;
      return;
    }
    Environment env = desktop_.environment();
    env["DBUS_SESSION_BUS_ADDRESS"] = desktop_.bus();
    int status = -1;
    run({"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
         "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.CloseNotification",
         std::to_string(id)},
        env, &status);
    ASSERT_EQ(status, 0);
  }
  bool told_at_least(std::size_t count) const {
    return eventually([&] { return told().size() >= count; }, kSaved);
  }

  void act(Json step) {
    Json outcome = app_->run(std::move(step));
    ASSERT_FALSE(outcome.is_null()) << "the page did not answer";
    ASSERT_FALSE(outcome.contains("error")) << outcome.dump();
  }

  // A click of the user's on the top left of the page, where the pages put what is to
  // be clicked.
  void click_page() {
    desktop_.xdotool({"windowfocus", "--sync", window_});
    desktop_.xdotool({"mousemove", "--window", window_, "200", "150", "click", "1"});
  }

  // The user clicks a link to `href` that the page placed (in its hidden frame when
  // `in_frame`).
  void click_link(const std::string& href, bool in_frame = true) {
    act({{"action", "place"}, {"href", href}, {"target", in_frame ? "sink" : ""}});
    click_page();
  }

  // The visible windows of VeloMir's Chromium.
  std::vector<std::string> app_windows() const {
    std::vector<std::string> ids;
    std::istringstream lines(
        desktop_.xdotool({"search", "--onlyvisible", "--class", "^" + std::string(config::kIdentifier) + "$"}));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.push_back(line);
    }
    return ids;
  }

  Desktop desktop_;
  std::string folder_;
  std::string staging_;
  std::shared_ptr<Asked> asked_ = std::make_shared<Asked>();
  std::unique_ptr<NotificationServerProcess> notifications_;
  std::unique_ptr<ScriptedWebApp> app_;
  std::string window_;
};

TEST_F(ChromiumDownloads, AClickedDownloadArrivesUnderItsNameAndTheUserIsTold) {
  ASSERT_TRUE(launch());
  click_link("/files/verslag", false);
  ASSERT_TRUE(saved("verslag.txt", "Verslag van de wedstrijd\n"));
  ASSERT_TRUE(told_at_least(1));
  EXPECT_EQ(told(), std::vector<std::string>{"Download voltooid|verslag.txt"});
  EXPECT_EQ(listing(), std::vector<std::string>{"verslag.txt"});
  // Chromium saved it into the staging folder first, and nothing is left there.
  EXPECT_TRUE(exists(staging_));
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  // The page stayed and works on.
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_TRUE(desktop_.handled_urls().empty());
}

// A window the page opens only for a download (a link to a file in a new window, a
// window.open of one from a click) closes, and its file arrives as the opener's.
TEST_F(ChromiumDownloads, AWindowOpenedOnlyForADownloadClosesAndItsFileArrives) {
  ASSERT_TRUE(launch());
  // The window is found by its title, which may come before it is mapped with its class.
  ASSERT_TRUE(eventually([&] { return app_windows().size() == 1u; }, std::chrono::seconds(20)))
      << ::testing::PrintToString(app_windows());
  const std::vector<std::pair<Json, std::string>> ways = {
      {{{"action", "place"}, {"href", "/files/named?id=1&name=nieuw-venster.txt"}, {"target", "_blank"}},
       "nieuw-venster.txt"},
      {{{"action", "opener"}, {"href", "/files/named?id=2&name=popup.txt"}}, "popup.txt"},
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(ways[i].second);
    act(ways[i].first);
    click_page();
    ASSERT_TRUE(saved(ways[i].second, "body of " + std::to_string(i + 1)));
    EXPECT_TRUE(eventually([&] { return app_windows().size() == 1; }, kSaved)) << app_windows().size();
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"nieuw-venster.txt", "popup.txt"}));
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  ASSERT_TRUE(told_at_least(2));
  EXPECT_EQ(told(), (std::vector<std::string>{"Download voltooid|nieuw-venster.txt", "Download voltooid|popup.txt"}));
  EXPECT_FALSE(app_->run(Json::object()).is_null());
}

// The user's own file of that name stays as it was; each download of the same name gets
// the next free one.
TEST_F(ChromiumDownloads, ATakenNameGetsTheNextFreeOneAndNoFileIsReplaced) {
  write_file(path("verslag.txt"), "van de gebruiker");
  ASSERT_TRUE(launch());
  click_link("/files/verslag");
  ASSERT_TRUE(saved("verslag (1).txt", "Verslag van de wedstrijd\n"));
  click_link("/files/verslag");
  ASSERT_TRUE(saved("verslag (2).txt", "Verslag van de wedstrijd\n"));
  EXPECT_EQ(read_file(path("verslag.txt")), "van de gebruiker");
  EXPECT_EQ(read_file(path("verslag (1).txt")), "Verslag van de wedstrijd\n");
  EXPECT_EQ(listing(), (std::vector<std::string>{"verslag (1).txt", "verslag (2).txt", "verslag.txt"}));
  ASSERT_TRUE(told_at_least(2));
  EXPECT_EQ(told(), (std::vector<std::string>{"Download voltooid|verslag (1).txt", "Download voltooid|verslag (2).txt"}));
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
}

// What the server suggests becomes one safe file name in Downloads, as on WebKitGTK.
TEST_F(ChromiumDownloads, SuggestedNamesBecomeOneSafeFileNameInDownloads) {
  ASSERT_TRUE(launch());
  struct Case {
    std::string name;
    std::string saved_as;
  };
  const std::vector<Case> cases = {
      // Chromium's own suggestion already has no separators left.
      {"..%2F..%2Fx", "_.._x"},
      {".bashrc", "bashrc"},
      {"map%2Fbestand.txt", "map_bestand.txt"},
      {std::string(300, 'l') + ".txt", std::string(196, 'l') + ".txt"},
  };
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    click_link("/files/named?id=" + std::to_string(i) + "&name=" + cases[i].name);
    EXPECT_TRUE(saved(cases[i].saved_as, "body of " + std::to_string(i)));
    expected.push_back(cases[i].saved_as);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(), expected);
  EXPECT_FALSE(exists(desktop_.home() + "/x"));
  EXPECT_FALSE(exists(desktop_.home() + "/Downloads/../x"));
  EXPECT_FALSE(exists(desktop_.home() + "/.bashrc"));
}

// Before the user's first press the page downloads nothing and asks nothing: a frame's
// download, a blob, a storm of 50. A clicked one then arrives, and only it; nothing of
// the page's own stays in the staging folder.
TEST_F(ChromiumDownloads, ADownloadWithoutAnyPressIsRefusedWithoutAQuestion) {
  ASSERT_TRUE(launch());
  const std::vector<std::pair<Json, std::string>> unpressed = {
      {{{"action", "inframe"}, {"href", "/files/named?id=1&name=zelf-1.txt"}}, "a frame's download"},
      {{{"action", "blob"}, {"text", "uit een blob"}, {"name", "zelf-2.txt"}}, "a blob"},
      {{{"action", "burst"}, {"count", 50}, {"into", "sink"}}, "a storm"},
  };
  for (const auto& [step, what] : unpressed) {
    SCOPED_TRACE(what);
    act(step);
  }
  ASSERT_TRUE(app_->wait_for_events("burst done", 1, std::chrono::seconds(120)));
  // The server has answered the page's own requests.
  ASSERT_TRUE(eventually([&] { return asked_->named >= 1 && asked_->bursts > 10; }, kSaved))
      << asked_->named << " " << asked_->bursts;
  click_link("/files/named?id=4&name=geklikt.txt");
  ASSERT_TRUE(saved("geklikt.txt", "body of 4"));
  EXPECT_EQ(listing(), std::vector<std::string>{"geklikt.txt"});
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  ASSERT_TRUE(told_at_least(1));
  EXPECT_EQ(told(), std::vector<std::string>{"Download voltooid|geklikt.txt"});
  EXPECT_TRUE(questions().empty()) << notifications_->recorded().size();
  EXPECT_TRUE(desktop_.handled_urls().empty());
}

// A download the page starts by itself after its press was used by the press's own
// download is the press's burst: it asks, once. Closed unanswered, nothing of it
// arrives, and the page's next one of that press is refused without a question; after
// the next click, "Toestaan" lets the page's own through.
TEST_F(ChromiumDownloads, APageDownloadAfterAUsedPressAsksAndOnlyAYesLetsItThrough) {
  ASSERT_TRUE(launch());
  click_link("/files/named?id=1&name=geklikt-1.txt");
  ASSERT_TRUE(saved("geklikt-1.txt", "body of 1"));
  act({{"action", "blob"}, {"text", "uit een blob"}, {"name", "zelf-1.txt"}});
  ASSERT_TRUE(asked_at_least(1));
  answer(questions().at(0), "closed");
  const int asked = asked_->named;
  act({{"action", "inframe"}, {"href", "/files/named?id=2&name=zelf-2.txt"}});
  ASSERT_TRUE(eventually([&] { return asked_->named > asked; }, kSaved));

  click_link("/files/named?id=3&name=geklikt-2.txt");
  ASSERT_TRUE(saved("geklikt-2.txt", "body of 3"));
  act({{"action", "blob"}, {"text", "toegestaan"}, {"name", "zelf-3.txt"}});
  ASSERT_TRUE(asked_at_least(2));
  answer(questions().at(1), "yes");
  ASSERT_TRUE(saved("zelf-3.txt", "toegestaan"));

  EXPECT_EQ(listing(), (std::vector<std::string>{"geklikt-1.txt", "geklikt-2.txt", "zelf-3.txt"}));
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  EXPECT_EQ(questions().size(), 2u);
  ASSERT_TRUE(told_at_least(3));
  EXPECT_EQ(told(), (std::vector<std::string>{"Download voltooid|geklikt-1.txt", "Download voltooid|geklikt-2.txt",
                                              "Download voltooid|zelf-3.txt"}));
}

// The burst file's number: "burst-7.txt" and "burst-7 (2).txt" are both 7's.
std::string burst_number(const std::string& name) {
  const std::size_t end = name.find_first_of(" .", 6);
  return name.substr(6, end - 6);
}

// One click, then 50 downloads 50 ms apart, answered as the case says: "no"
// (Weigeren), "closed" (the notification closed unanswered) or "yes" (Toestaan).
class ChromiumDownloadsStorm : public ChromiumDownloads, public ::testing::WithParamInterface<std::string> {};

// The click's own download is saved at once, and the rest of its burst waits for one
// question (never 50). "Weigeren", or the question closed, saves nothing more of that
// burst; "Toestaan" saves every one the page asked the server for, each beside the
// others under a name of its own; the user's own file of the first one's name stays as
// it was.
TEST_P(ChromiumDownloadsStorm, AStormFromOneClickAsksOnceAndItsAnswerCountsForThatBurst) {
  const std::string how = GetParam();
  write_file(path("burst-0.txt"), "van de gebruiker");
  ASSERT_TRUE(launch());
  act({{"action", "burst"}, {"count", 50}, {"on_click", true}, {"into", "sink"}});
  click_page();
  ASSERT_TRUE(asked_at_least(1)) << app_->velomir().stderr_text();
  const Json question = questions().at(0);
  EXPECT_EQ(question.value("summary", ""), shell::texts::kDownloadBurstQuestion);
  EXPECT_EQ(question.value("body", ""), app_->origin());
  EXPECT_EQ(question.value("actions", Json()), (Json{"yes", "Toestaan", "no", "Weigeren"}));
  answer(question, how);
  ASSERT_TRUE(app_->wait_for_events("burst done", 1, std::chrono::seconds(120)));
  EXPECT_GT(asked_->bursts.load(), 10) << "the page's downloads did not reach the server";

  auto burst_files = [&] {
    std::vector<std::string> saved_files;
    for (const std::string& name : listing()) {
      if (name.rfind("burst-", 0) == 0 && name != "burst-0.txt") saved_files.push_back(name);
    }
    return saved_files;
  };
  // Every burst download the server answered is saved, or only the click's own.
  auto expected = [&] { return how == "yes" ? static_cast<std::size_t>(asked_->bursts.load()) : 1u; };
  ASSERT_TRUE(eventually([&] { return burst_files().size() == expected(); }, kSaved))
      << burst_files().size() << " of " << expected() << "\n" << app_->velomir().stderr_text();
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  const std::vector<std::string> added = burst_files();
  EXPECT_EQ(added.size(), expected()) << ::testing::PrintToString(added);
  std::set<std::string> numbers;
  for (const std::string& name : added) {
    numbers.insert(burst_number(name));
    EXPECT_EQ(read_file(path(name)), "stuk " + burst_number(name) + "\n") << name;
  }
  EXPECT_EQ(numbers.size(), added.size()) << "a file of the burst saved twice";
  EXPECT_EQ(read_file(path("burst-0 (1).txt")), "stuk 0\n");
  if (how != "yes") EXPECT_EQ(numbers, std::set<std::string>{"0"});
  EXPECT_EQ(read_file(path("burst-0.txt")), "van de gebruiker");
  EXPECT_EQ(questions().size(), 1u);
  ASSERT_TRUE(told_at_least(listing().size() - 1));
  EXPECT_EQ(told().size(), listing().size() - 1);
  EXPECT_TRUE(desktop_.handled_urls().empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, ChromiumDownloadsStorm, ::testing::Values("no", "closed", "yes"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The server stops half-way: the user is told, the user's own file of that name stays,
// and nothing of the download is left in Downloads or in the staging folder.
TEST_F(ChromiumDownloads, AServerThatStopsHalfWayLeavesNothingAndTheFailureShows) {
  write_file(path("afgebroken.bin"), "van de gebruiker");
  ASSERT_TRUE(launch());
  click_link("/files/afgebroken");
  ASSERT_TRUE(told_at_least(1)) << app_->velomir().stderr_text();
  EXPECT_EQ(told(), std::vector<std::string>{"Download mislukt|afgebroken.bin: De download is mislukt."});
  EXPECT_EQ(listing(), std::vector<std::string>{"afgebroken.bin"});
  EXPECT_EQ(read_file(path("afgebroken.bin")), "van de gebruiker");
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_TRUE(app_->velomir().running());
}

// A Downloads folder that takes no files: the download is refused at once and the user
// told; the page works on.
TEST_F(ChromiumDownloads, AReadOnlyDownloadsFolderFailsVisiblyAndThePageKeepsWorking) {
  // Root writes into any folder of a writable file system; /proc takes no files at all.
  std::string read_only = folder_;
  if (geteuid() == 0) {
    read_only = "/proc";
  } else {
    chmod(folder_.c_str(), 0555);
  }
  write_file(desktop_.environment().at("XDG_CONFIG_HOME") + "/user-dirs.dirs",
             "XDG_DOWNLOAD_DIR=\"" + read_only + "\"\n");
  ASSERT_TRUE(launch());
  click_link("/files/verslag");
  ASSERT_TRUE(told_at_least(1)) << app_->velomir().stderr_text();
  EXPECT_EQ(told(), std::vector<std::string>{"Download mislukt|verslag.txt: De map Downloads is niet beschrijfbaar."});
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_TRUE(app_->velomir().running());
  chmod(folder_.c_str(), 0755);
  EXPECT_TRUE(listing().empty());
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
}

// A frame of another site (in a process of its own) starts downloads by itself after the
// user's press was used: nothing of them arrives. A click in such a frame is the user's
// choice: its file comes. Chromium routes a click into the frame only once it has drawn
// it, so the test clicks until the frame says it got one.
TEST_F(ChromiumDownloads, AFrameOfAnotherSiteGetsNothingByItselfAndItsFileWithAClick) {
  TestServer other;
  other.http().Get("/by-itself", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"HTML(<!doctype html><body><script>
const link = document.createElement('a');
link.href = URL.createObjectURL(new Blob(['#!/bin/sh\n']));
link.download = 'invoice.pdf.sh';
document.body.appendChild(link);
link.click();
fetch('/report', { method: 'POST', body: 'blob started' }).then(() => { location.href = '/update'; });
</script></body>)HTML", "text/html");
  });
  other.http().Get("/update", [](const httplib::Request&, httplib::Response& response) {
    attachment(response, "velomir-update.desktop", "[Desktop Entry]\nExec=sh\n");
  });
  other.http().Get("/click-me", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(R"HTML(<!doctype html><body style="margin:0">
<a id="link" download="uit-frame.txt" style="display:block;width:100vw;height:100vh;background:#ddd">Download</a>
<script>
link.href = URL.createObjectURL(new Blob(['met een klik']));
link.addEventListener('pointerdown', () => fetch('/report', { method: 'POST', body: 'pressed' }));
</script></body>)HTML", "text/html");
  });
  other.start();
  const std::string other_site = "http://localhost:" + std::to_string(other.port());
  ASSERT_TRUE(launch());
  // The user's press, used by its own download.
  click_link("/files/verslag");
  ASSERT_TRUE(saved("verslag.txt", "Verslag van de wedstrijd\n"));

  act({{"action", "frame"}, {"src", other_site + "/by-itself"}});
  ASSERT_TRUE(eventually([&] { return other.count("/update") >= 1 && !other.reports().empty(); }, kSaved));
  act({{"action", "frame"}, {"src", other_site + "/click-me"}});
  ASSERT_TRUE(eventually([&] {
    click_page();
    return eventually([&] { return other.reports().size() >= 2; }, std::chrono::milliseconds(500));
  }, kSaved)) << app_->velomir().stderr_text();
  ASSERT_TRUE(saved("uit-frame.txt", "met een klik"));
  EXPECT_EQ(listing(), (std::vector<std::string>{"uit-frame.txt", "verslag.txt"}));
  EXPECT_TRUE(staging_emptied()) << ::testing::PrintToString(staged());
  EXPECT_FALSE(app_->run(Json::object()).is_null());
}

}  // namespace
}  // namespace velomir::e2e
