// Downloads end to end: the real velomir on a virtual display, the server's web app
// starting downloads in every way a page can, and what arrives in a private Downloads
// folder (named in user-dirs.dirs). The bar is native, so the tests watch what it does:
// files that appear (only once complete), notifications sent to our notification server
// while the window is not in front, and the test default handler that "Openen" and
// "Toon in map" start.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/page_menu.hpp"
#include "tests/e2e/download_pages.hpp"
#include "tests/e2e/web_app_fixture.hpp"
#include "tests/fixtures/notification_server/notification_server_process.hpp"

namespace velomir::e2e {
namespace {

using test_fixtures::NotificationServerProcess;
using test_fixtures::NotifyReplies;

constexpr auto kSaved = std::chrono::seconds(60);

// Bytes of a large body: not all alike, so a lost or repeated block would show.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 4096) % 251);
  return bytes;
}

const std::string kLarge = pattern(24 * 1024 * 1024);
const std::string kChunked = pattern(5 * 1024 * 1024 + 123);

// Every route of the web app's server that hands out files.
void file_routes(httplib::Server& http) {
  http.Get("/files/verslag", [](const httplib::Request&, httplib::Response& response) {
    attachment(response, "verslag.txt", "Verslag van de wedstrijd\n", "text/plain");
  });
  http.Get("/files/export", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("datum;score\n12-03;3-1\n", "text/plain");
  });
  http.Get("/files/archief.zip", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("PK\x05\x06" + std::string(18, '\0'), "application/zip");
  });
  http.Get("/files/groot", [](const httplib::Request&, httplib::Response& response) {
    attachment(response, "groot.bin", kLarge);
  });
  http.Get("/files/gestreamd", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", "attachment; filename=\"gestreamd.bin\"");
    response.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
      constexpr std::size_t kChunk = 64 * 1024;
      if (offset >= kChunked.size()) {
        sink.done();
        return true;
      }
      std::size_t size = std::min(kChunk, kChunked.size() - offset);
      return sink.write(kChunked.data() + offset, size);
    });
  });
  broken_download_route(http);
  http.Get("/files/named", [](const httplib::Request& request, httplib::Response& response) {
    attachment(response, request.get_param_value("name"), "body of " + request.get_param_value("id"));
  });
}

std::unique_ptr<NotificationServerProcess> start_notification_server(const Desktop& desktop) {
  auto server = NotificationServerProcess::start(fixture_binary("velomir-test-notification-server"), desktop.bus(),
                                                 desktop.home() + "/notifications.log", NotifyReplies::answer);
  if (!server) {
    ADD_FAILURE() << "notification server: " << server.error().message;
    return nullptr;
  }
  return std::move(server.value());
}

class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = desktop_.home() + "/Downloads";
    mkdir(folder_.c_str(), 0755);
    std::string config = desktop_.environment().at("XDG_CONFIG_HOME");
    write_file(config + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    // Files and folders open in the test handler too, so "Openen" and "Toon in map"
    // leave their address in its log. Without the system's MIME database every file is
    // application/octet-stream or text/plain.
    std::string data = desktop_.environment().at("XDG_DATA_HOME");
    write_file(data + "/applications/velomir-test-file-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=VeloMir test file handler\nExec=\"" +
                   fixture_script("handler/velomir-test-handler") +
                   "\" %u\nNoDisplay=true\nMimeType=text/plain;application/octet-stream;inode/directory;\n");
    std::ofstream(config + "/mimeapps.list", std::ios::app)
        << "text/plain=velomir-test-file-handler.desktop\n"
        << "application/octet-stream=velomir-test-file-handler.desktop\n"
        << "inode/directory=velomir-test-file-handler.desktop\n";
  }

  ::testing::AssertionResult launch(std::function<void(httplib::Server&)> extra_routes = {}) {
    app_ = std::make_unique<ScriptedWebApp>(kDownloadPageScript, [extra_routes](httplib::Server& http) {
      file_routes(http);
      if (extra_routes) extra_routes(http);
    });
    return app_->launch(desktop_);
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // Every entry of the Downloads folder, hidden ones too, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    std::string out = run({"ls", "-A", "-1", folder_}, desktop_.environment());
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) names.push_back(line);
    }
    return names;
  }

  ::testing::AssertionResult saved(const std::string& name, const std::string& bytes) const {
    if (!eventually([&] { return exists(path(name)); }, kSaved)) {
      auto failure = ::testing::AssertionFailure() << name << " did not arrive; Downloads holds:";
      for (const auto& entry : listing()) failure << " \"" << entry << "\"";
      return failure;
    }
    std::string got = read_file(path(name));
    if (got != bytes) {
      return ::testing::AssertionFailure() << name << " has " << got.size() << " bytes, not the "
                                           << bytes.size() << " sent (or other bytes)";
    }
    return ::testing::AssertionSuccess();
  }

  // Hands the page an action that starts a download. Its outcome is not awaited: a
  // download that begins as a navigation of the page stops the page's requests under
  // way, the outcome's among them. Wait for the download's effect instead, before the
  // next step (the driver asks again for it).
  void start(Json step) { app_->post(std::move(step)); }

  // Runs a page action that starts nothing, and waits for its outcome.
  void act(Json step) {
    Json outcome = app_->run(std::move(step));
    ASSERT_FALSE(outcome.is_null()) << "the page did not answer";
    ASSERT_FALSE(outcome.contains("error")) << outcome.dump();
  }

  // A click of the user's at the top left of the page, where the pages put what is to be
  // clicked.
  void click_page() {
    std::optional<std::string> window = desktop_.find_window("VeloMir", std::chrono::seconds(20));
    ASSERT_TRUE(window);
    desktop_.xdotool({"windowfocus", "--sync", *window});
    desktop_.xdotool({"mousemove", "--window", *window, "200", "150"});
    desktop_.xdotool({"click", "1"});
  }

  // The context menu's "Download Linked File" on the link at the top left of the page:
  // a right click there, then its item by key ("_Download Linked File"). Returns once
  // the menu has closed.
  void download_linked_file() {
    std::optional<std::string> window = desktop_.find_window("VeloMir", std::chrono::seconds(20));
    ASSERT_TRUE(window);
    ASSERT_TRUE(choose_in_page_menu(desktop_, *window, 200, 150, "d"));
  }

  // A key press of the user's in the page (one that acts: a modifier alone doesn't): the
  // next download is the first of a new action, so it starts without the burst question.
  void press_a_key() {
    std::optional<std::string> window = desktop_.find_window("VeloMir", std::chrono::seconds(20));
    ASSERT_TRUE(window);
    desktop_.xdotool({"windowfocus", "--sync", *window});
    desktop_.xdotool({"key", "--clearmodifiers", "F9"});
  }

  // Answers the download bar's question by its mnemonic: Alt+T "Toestaan", Alt+W
  // "Weigeren".
  void answer_question(const char* keys) {
    std::optional<std::string> window = desktop_.find_window("VeloMir", std::chrono::seconds(20));
    ASSERT_TRUE(window);
    desktop_.xdotool({"windowfocus", "--sync", *window});
    desktop_.xdotool({"key", "--clearmodifiers", keys});
  }

  // The saved files: the Downloads folder without the hidden folders of running ones.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& name : listing()) {
      if (name.front() != '.') names.push_back(name);
    }
    return names;
  }

  void focus_elsewhere() {
    other_ = std::make_unique<PlainWindow>(desktop_, "Another application");
    ASSERT_FALSE(other_->id().empty());
    desktop_.xdotool({"windowfocus", "--sync", other_->id()});
  }

  Desktop desktop_;
  std::string folder_;
  std::unique_ptr<ScriptedWebApp> app_;
  std::unique_ptr<PlainWindow> other_;
};

TEST_F(Downloads, EveryKindArrivesWithItsBytesAndName) {
  ASSERT_TRUE(launch());
  struct Kind {
    const char* what;
    Json step;
    std::string name;
    std::string bytes;
    bool clicked = false;  // placed by the page, clicked by the user
  };
  const std::string data_address = "data:application/octet-stream;base64,dWl0IGVlbiBkYXRhLWFkcmVz";
  const std::vector<Kind> kinds = {
      {"attachment", {{"action", "inframe"}, {"href", "/files/verslag"}}, "verslag.txt",
       "Verslag van de wedstrijd\n"},
      {"download attribute", {{"action", "link"}, {"href", "/files/export"}, {"name", "export.csv"}},
       "export.csv", "datum;score\n12-03;3-1\n"},
      {"blob", {{"action", "blob"}, {"text", "uit een blob"}, {"name", "blob.txt"}}, "blob.txt", "uit een blob"},
      {"data address", {{"action", "place"}, {"href", data_address}, {"name", "data.txt"}}, "data.txt",
       "uit een data-adres", true},
      {"large, with its size", {{"action", "inframe"}, {"href", "/files/groot"}}, "groot.bin", kLarge},
      {"chunked, size unknown", {{"action", "inframe"}, {"href", "/files/gestreamd"}}, "gestreamd.bin", kChunked},
      // Last: the page itself goes there.
      {"type the engine can't show, as the page's own address", {{"action", "go"}, {"href", "/files/archief.zip"}},
       "archief.zip", "PK\x05\x06" + std::string(18, '\0')},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    if (kind.clicked) {
      act(kind.step);
      click_page();
    } else {
      press_a_key();
      start(kind.step);
    }
    EXPECT_TRUE(saved(kind.name, kind.bytes));
  }
  // Complete files only, each once; nothing half-written or private left behind.
  std::vector<std::string> expected;
  for (const Kind& kind : kinds) expected.push_back(kind.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(), expected);
  for (const Kind& kind : kinds) {
    struct stat info {};
    ASSERT_EQ(stat(path(kind.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0111, 0u) << kind.name << " is executable";
  }
  EXPECT_TRUE(app_->velomir().running());
}

// Every download in the tests above is the first since the user's last action (or the
// page's loading), so none waits for the question.
TEST_F(Downloads, ATakenNameGetsTheNextNumberAndTheUsersFileStaysUntouched) {
  write_file(path("verslag.txt"), "mijn eigen aantekeningen");
  ASSERT_TRUE(launch());
  start({{"action", "blob"}, {"text", "eerste"}, {"name", "verslag.txt"}});
  ASSERT_TRUE(saved("verslag (1).txt", "eerste"));
  press_a_key();
  start({{"action", "link"}, {"href", "/files/verslag"}});
  ASSERT_TRUE(saved("verslag (2).txt", "Verslag van de wedstrijd\n"));
  EXPECT_EQ(read_file(path("verslag.txt")), "mijn eigen aantekeningen");
  EXPECT_EQ(listing(), (std::vector<std::string>{"verslag (1).txt", "verslag (2).txt", "verslag.txt"}));
}

TEST_F(Downloads, HostileNamesAreSavedSafelyInsideTheDownloadsFolder) {
  ASSERT_TRUE(launch());
  const std::string long_name = std::string(300, 'l') + ".txt";
  struct Hostile {
    Json step;
    std::string name;  // what it is saved as
  };
  const std::vector<Hostile> cases = {
      {{{"action", "inframe"}, {"href", "/files/named?id=1&name=..%2F..%2Fx"}}, "x"},
      {{{"action", "inframe"}, {"href", "/files/named?id=2&name=.bashrc"}}, "bashrc"},
      {{{"action", "blob"}, {"text", "body of 3"}, {"name", "map/bestand.txt"}}, "bestand.txt"},
      {{{"action", "blob"}, {"text", "body of 4"}, {"name", std::string("a\x01" "b\x1f" "c.txt")}}, "a_b_c.txt"},
      {{{"action", "blob"}, {"text", "body of 5"}, {"name", long_name}},
       std::string(196, 'l') + ".txt"},
  };
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].step.dump());
    press_a_key();
    start(cases[i].step);
    EXPECT_TRUE(saved(cases[i].name, "body of " + std::to_string(i + 1)));
    expected.push_back(cases[i].name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(), expected);
  EXPECT_FALSE(exists(desktop_.home() + "/x"));
  EXPECT_FALSE(exists(desktop_.home() + "/.bashrc"));
}

TEST_F(Downloads, AServerThatStopsHalfWayLeavesNothingAndTheFailureShows) {
  write_file(path("afgebroken.bin"), "van de gebruiker");
  auto notifications = start_notification_server(desktop_);
  ASSERT_TRUE(notifications);
  ASSERT_TRUE(launch());
  focus_elsewhere();
  start({{"action", "inframe"}, {"href", "/files/afgebroken"}});
  ASSERT_TRUE(eventually([&] { return !notifications->recorded().empty(); }, kSaved));
  std::vector<Json> records = notifications->recorded();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].value("summary", ""), "Download mislukt");
  EXPECT_EQ(records[0].value("body", ""), "afgebroken.bin: De verbinding met de server is verbroken.");
  EXPECT_EQ(listing(), std::vector<std::string>{"afgebroken.bin"});
  EXPECT_EQ(read_file(path("afgebroken.bin")), "van de gebruiker");
  // The page keeps working.
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_TRUE(app_->velomir().running());
}

TEST_F(Downloads, AReadOnlyDownloadsFolderFailsVisiblyAndThePageKeepsWorking) {
  // Root writes into any folder of a writable file system; /proc takes no files at all.
  std::string read_only = folder_;
  if (geteuid() == 0) {
    read_only = "/proc";
  } else {
    chmod(folder_.c_str(), 0555);
  }
  write_file(desktop_.environment().at("XDG_CONFIG_HOME") + "/user-dirs.dirs",
             "XDG_DOWNLOAD_DIR=\"" + read_only + "\"\n");
  auto notifications = start_notification_server(desktop_);
  ASSERT_TRUE(notifications);
  ASSERT_TRUE(launch());
  focus_elsewhere();
  start({{"action", "inframe"}, {"href", "/files/verslag"}});
  ASSERT_TRUE(eventually([&] { return !notifications->recorded().empty(); }, kSaved));
  std::vector<Json> records = notifications->recorded();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].value("summary", ""), "Download mislukt");
  EXPECT_EQ(records[0].value("body", ""), "verslag.txt: De map Downloads is niet beschrijfbaar.");
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_TRUE(app_->velomir().running());
  chmod(folder_.c_str(), 0755);
  EXPECT_TRUE(listing().empty());
}

TEST_F(Downloads, ACompletedDownloadIsAnnouncedWhenTheWindowIsNotInFront) {
  auto notifications = start_notification_server(desktop_);
  ASSERT_TRUE(notifications);
  ASSERT_TRUE(launch());
  focus_elsewhere();
  start({{"action", "link"}, {"href", "/files/verslag"}});
  ASSERT_TRUE(saved("verslag.txt", "Verslag van de wedstrijd\n"));
  ASSERT_TRUE(eventually([&] { return !notifications->recorded().empty(); }, kSaved));
  std::vector<Json> records = notifications->recorded();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].value("summary", ""), "Download voltooid");
  EXPECT_EQ(records[0].value("body", ""), "verslag.txt");
}

TEST_F(Downloads, AnnulerenStopsARunningDownloadAndLeavesNothing) {
  // A body that stops coming after its first part until the client goes away.
  auto held = std::make_shared<std::atomic<bool>>(true);
  auto gone = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(launch([held, gone](httplib::Server& http) {
    http.Get("/files/traag", [held, gone](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Disposition", "attachment; filename=\"traag.bin\"");
      response.set_content_provider(
          kDropLength, "application/octet-stream",
          [held, gone](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            static const std::string block(64 * 1024, 'x');
            if (offset > 0) {
              while (*held && sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (!sink.is_writable()) *gone = true;
              return false;
            }
            return sink.write(block.data(), block.size());
          });
    });
  }));
  write_file(path("traag.bin"), "van de gebruiker");
  start({{"action", "inframe"}, {"href", "/files/traag"}});
  // Its private folder shows that the download runs and has its row in the bar.
  ASSERT_TRUE(eventually([&] { return listing().size() == 2; }, kSaved));
  std::optional<std::string> window = desktop_.find_window("VeloMir", std::chrono::seconds(20));
  ASSERT_TRUE(window);
  desktop_.xdotool({"windowfocus", "--sync", *window});
  desktop_.xdotool({"key", "--clearmodifiers", "alt+a"});
  EXPECT_TRUE(eventually([&] { return listing().size() == 1; }, kSaved));
  EXPECT_TRUE(eventually([&] { return gone->load(); }, kSaved)) << "the connection stayed open";
  *held = false;
  EXPECT_EQ(listing(), std::vector<std::string>{"traag.bin"});
  EXPECT_EQ(read_file(path("traag.bin")), "van de gebruiker");
  EXPECT_FALSE(app_->run(Json::object()).is_null());
}

TEST_F(Downloads, OpenenAndToonInMapHandTheFileAndItsFolderToTheDesktop) {
  ASSERT_TRUE(launch());
  start({{"action", "link"}, {"href", "/files/verslag"}});
  ASSERT_TRUE(saved("verslag.txt", "Verslag van de wedstrijd\n"));
  std::optional<std::string> window = desktop_.find_window("VeloMir", std::chrono::seconds(20));
  ASSERT_TRUE(window);

  // The bar's buttons by their mnemonics: Alt+O is "Openen", Alt+M "Toon in map".
  // GIO hands a local file to the handler as its path.
  desktop_.xdotool({"windowfocus", "--sync", *window});
  ASSERT_TRUE(eventually([&] {
    desktop_.xdotool({"key", "--clearmodifiers", "alt+o"});
    return eventually([&] { return !desktop_.handled_urls().empty(); }, std::chrono::seconds(3));
  }, std::chrono::seconds(30), std::chrono::milliseconds(0)));
  EXPECT_EQ(desktop_.handled_urls().front(), path("verslag.txt"));

  // No file manager on this desktop's bus: the folder itself opens.
  std::size_t before = desktop_.handled_urls().size();
  desktop_.xdotool({"key", "--clearmodifiers", "alt+m"});
  ASSERT_TRUE(eventually([&] { return desktop_.handled_urls().size() > before; }, std::chrono::seconds(30)));
  EXPECT_EQ(desktop_.handled_urls().back(), folder_);

  // With a file manager on the bus, it shows the file itself.
  const std::string log = desktop_.home() + "/file-manager.log";
  Process file_manager({fixture_binary("velomir-test-file-manager"), log}, desktop_.environment(), desktop_.home());
  auto lines = [&] {
    std::vector<std::string> out;
    std::istringstream text(read_file(log));
    for (std::string line; std::getline(text, line);) out.push_back(line);
    return out;
  };
  ASSERT_TRUE(eventually([&] { return !lines().empty(); }, std::chrono::seconds(20))) << "no file manager";
  desktop_.xdotool({"key", "--clearmodifiers", "alt+m"});
  ASSERT_TRUE(eventually([&] { return lines().size() >= 2; }, std::chrono::seconds(30)));
  EXPECT_EQ(lines(), (std::vector<std::string>{"ready", "ShowItems file://" + path("verslag.txt")}));
  EXPECT_EQ(desktop_.handled_urls().size(), before + 1) << "the folder opened as well";
}

TEST_F(Downloads, DownloadLinkedFileFromTheContextMenuSavesWhatTheLinkShows) {
  ASSERT_TRUE(launch());
  act({{"action", "place"}, {"href", "/files/export"}});
  download_linked_file();
  ASSERT_TRUE(saved("export", "datum;score\n12-03;3-1\n"));
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_EQ(listing(), std::vector<std::string>{"export"});
  EXPECT_TRUE(desktop_.handled_urls().empty());
}

// A page may link to a file of the user's own disk. The engine offers "Download Linked
// File" on that link like on any other, and would copy the file into Downloads, where
// the page could then have the user upload it unawares. Downloads come only from the
// web, blobs and data addresses: the user's file stays where it is, and nothing of it
// reaches Downloads. The page's ordinary download right after still arrives.
TEST_F(Downloads, DownloadLinkedFileOfALocalFileSavesNothing) {
  const std::string keys = desktop_.home() + "/.ssh";
  const std::string secret = keys + "/id_rsa";
  const std::string secret_bytes = "-----BEGIN OPENSSH PRIVATE KEY-----\nniet voor de pagina\n";
  mkdir(keys.c_str(), 0700);
  write_file(secret, secret_bytes);
  ASSERT_TRUE(launch());

  act({{"action", "place"}, {"href", "file://" + secret}, {"name", "id_rsa"}});
  download_linked_file();
  press_a_key();
  start({{"action", "link"}, {"href", "/files/export"}, {"name", "export.csv"}});
  ASSERT_TRUE(saved("export.csv", "datum;score\n12-03;3-1\n"));
  // The local file would have been quicker than the server's, and it doesn't come late.
  EXPECT_FALSE(eventually([&] { return listing().size() != 1; }, std::chrono::seconds(3)))
      << ::testing::PrintToString(listing());
  EXPECT_EQ(listing(), std::vector<std::string>{"export.csv"});
  EXPECT_EQ(read_file(secret), secret_bytes);
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_TRUE(desktop_.handled_urls().empty());
  EXPECT_TRUE(app_->velomir().running());
}

TEST_F(Downloads, AFrameOfAnotherSiteGetsNothingWithoutAClickAndItsFileWithOne) {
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
<script>link.href = URL.createObjectURL(new Blob(['met een klik']));</script></body>)HTML",
                         "text/html");
  });
  other.start();
  ASSERT_TRUE(launch());

  act({{"action", "frame"}, {"src", other.origin() + "/by-itself"}});
  ASSERT_TRUE(eventually([&] { return other.count("/update") >= 1 && !other.reports().empty(); }, kSaved));

  // A click in a frame of the other site is the user's wish: that file comes. The
  // frame's own attempts started before it, so they have been decided by now. (A link
  // of another site in a frame goes to the browser like any other, so the frame's file
  // is a blob of its own.)
  act({{"action", "frame"}, {"src", other.origin() + "/click-me"}});
  click_page();
  ASSERT_TRUE(saved("uit-frame.txt", "met een klik"));
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  EXPECT_EQ(listing(), std::vector<std::string>{"uit-frame.txt"});
}

// The server of a burst: /files/burst?n=<n> is "burst-<n>.txt"; `requests` counts them.
std::function<void(httplib::Server&)> burst_routes(std::shared_ptr<std::atomic<int>> requests) {
  return [requests](httplib::Server& http) {
    http.Get("/files/burst", [requests](const httplib::Request& request, httplib::Response& response) {
      ++*requests;
      const std::string n = request.get_param_value("n");
      attachment(response, "burst-" + n + ".txt", "stuk " + n + "\n", "text/plain");
    });
  };
}

constexpr int kBurst = 200;

// One click, 200 downloads 50 ms apart: the click's own download is saved, the rest wait
// for the question; "Weigeren" cancels them and the rest of the burst, and nothing more
// is saved.
TEST_F(Downloads, ABurstFromOneClickAsksOnceAndWeigerenSavesNothingMore) {
  auto requests = std::make_shared<std::atomic<int>>(0);
  ASSERT_TRUE(launch(burst_routes(requests)));
  act({{"action", "burst"}, {"count", kBurst}, {"on_click", true}});
  click_page();
  ASSERT_TRUE(eventually([&] { return files().size() == 1; }, kSaved)) << listing().size();
  // Several more have reached the app since, and wait: nothing else saved or started.
  ASSERT_TRUE(eventually([&] { return *requests >= 4; }, kSaved)) << requests->load();
  EXPECT_EQ(listing().size(), 1u);
  answer_question("alt+w");

  // The page's later downloads get the same answer: no further question, nothing saved,
  // until the user acts again (which this test never does).
  ASSERT_TRUE(app_->wait_for_events("burst done", 1, std::chrono::seconds(120))) << requests->load();
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  std::vector<std::string> saved_files = files();
  ASSERT_EQ(saved_files.size(), 1u) << ::testing::PrintToString(saved_files) << app_->velomir().stderr_text();
  EXPECT_EQ(saved_files.front().rfind("burst-", 0), 0u) << saved_files.front();
  EXPECT_EQ(listing().size(), 1u);
  EXPECT_GT(*requests, 10);
  EXPECT_TRUE(app_->velomir().running());
}

// Without any click: the page's own first download starts, the rest wait; "Toestaan"
// starts them and the rest of the burst, without asking again.
TEST_F(Downloads, ABurstWithoutAClickAsksOnceAndToestaanSavesTheRest) {
  auto requests = std::make_shared<std::atomic<int>>(0);
  ASSERT_TRUE(launch(burst_routes(requests)));
  act({{"action", "burst"}, {"count", kBurst}});
  ASSERT_TRUE(eventually([&] { return files().size() == 1; }, kSaved)) << listing().size();
  ASSERT_TRUE(eventually([&] { return *requests >= 4; }, kSaved)) << requests->load();
  EXPECT_EQ(listing().size(), 1u);
  answer_question("alt+t");

  // Every one the page asked the server for is saved, each once.
  auto all_saved = [&] { return files().size() == static_cast<std::size_t>(requests->load()); };
  ASSERT_TRUE(app_->wait_for_events("burst done", 1, std::chrono::seconds(120))) << requests->load();
  EXPECT_FALSE(app_->run(Json::object()).is_null());
  ASSERT_TRUE(eventually(all_saved, kSaved)) << files().size() << " saved, " << requests->load() << " asked for";
  EXPECT_GT(*requests, 10);
  for (const std::string& name : files()) {
    ASSERT_EQ(name.rfind("burst-", 0), 0u) << name;
    const std::string n = name.substr(6, name.size() - 6 - 4);
    EXPECT_EQ(read_file(path(name)), "stuk " + n + "\n") << name;
  }
}

}  // namespace
}  // namespace velomir::e2e
