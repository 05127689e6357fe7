// Closing "main" on the Chromium engine while another app window holds text, end to end:
// the real velomir with VELOMIR_ENGINE=chromium under Xvfb and openbox, a real server on
// 127.0.0.1 whose pages report what happens in them. Every window's page with something
// to lose is asked (Chromium's own "Leave app?", drawn inside that window) before the app
// ends; staying keeps the window and its text, and for the close keys "main" too; a page
// with nothing to lose closes unasked; Ctrl+Q and Ctrl+W close from a frame of another
// site as well; a stop signal ends every window unasked. Every wait is on something a
// peer saw (a page's report, an X window, a pixel of the window, an exit); a deadline
// only ends a wait that would otherwise hang.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/chromium_dialog.hpp"
#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// Every page's colour, which none of Chromium's dialogs has.
constexpr const char* kPageColour = "#2050A0";

// Where a page has its parts, in CSS pixels from its top: the link to a new window, the
// note, and (in "main" when asked) a frame of another site. The spot where Chromium's
// question shows (the middle of the window, 110 pixels down) is the page's own colour.
constexpr int kLinkY = 50;
constexpr int kNoteY = 250;
constexpr int kFrameY = 380;

// A page with a note that asks before it is left while the note holds text, named by
// its title; it reports {page, loaded, inner} once it is on the screen, {page, pressed}
// (a trusted press, at its height), {page, typed}, {page, asked}.
std::string note_page(const std::string& name, const std::string& frame) {
  const std::string quoted = json(name).dump();
  std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + name +
                     "</title><style>body { background: #2050a0; margin: 0 }"
                     "#window { display: block; height: 100px; width: 300px }"
                     "#note { display: block; width: 300px; height: 100px; margin: 100px 0 0 20px }"
                     "iframe { display: block; border: 0; width: 300px; height: 150px; margin: 30px 0 0 20px }"
                     "</style></head><body>"
                     "<a id=\"window\" href=\"/app/note?name=" + std::string(name == "main" ? "schrift" : "ander") +
                     "\" target=\"_blank\">nieuw venster</a>"
                     "<textarea id=\"note\"></textarea>";
  if (!frame.empty()) html += "<iframe src=\"" + frame + "\"></iframe>";
  return html + "<script>const NAME = " + quoted + R"JS(;
const note = document.getElementById('note');
const tell = (value) => fetch('/report', { method: 'POST', keepalive: true,
    body: JSON.stringify(Object.assign({ page: NAME }, value)) });
note.addEventListener('input', () => tell({ typed: note.value }));
addEventListener('pointerdown', (event) => { if (event.isTrusted) tell({ pressed: event.clientY }); });
addEventListener('beforeunload', (event) => {
  tell({ asked: note.value });
  if (!note.value) return;
  event.preventDefault();
  event.returnValue = 'Je notitie is nog niet bewaard';
});
// Chromium sends a click to the page the window showed before until this one's first
// frame is on the screen: the page says it is loaded only then.
new PerformanceObserver((list, observer) => {
  observer.disconnect();
  tell({ loaded: true, inner: innerHeight });
}).observe({ type: 'paint', buffered: true });
</script></body></html>)JS";
}

// The frame of another site: it reports a press on it and every key it gets.
constexpr const char* kFramePage = R"HTML(<!doctype html><body style="margin:0;background:#40a040">
<div id="pad" style="height:150px">pad</div><script>
const tell = (value) => fetch('/report', { method: 'POST', keepalive: true, body: JSON.stringify(value) });
document.getElementById('pad').addEventListener('pointerdown', () => tell({ pad: true }));
addEventListener('keydown', (event) => tell({ key: (event.ctrlKey ? 'ctrl+' : '') + event.key.toLowerCase() }));
</script></body>)HTML";

std::vector<json> reports_of(const TestServer& server, std::size_t from = 0) {
  std::vector<json> found;
  const std::vector<std::string> all = server.reports();
  for (std::size_t i = from; i < all.size(); ++i) {
    json report = json::parse(all[i], nullptr, false);
    if (report.is_object()) found.push_back(std::move(report));
  }
  return found;
}

class ChromiumClosing : public ::testing::Test {
 public:  // the tests' ways of closing reach in
  void SetUp() override {
    ASSERT_FALSE(manager_.failure()) << *manager_.failure();
    other_.http().Get("/frame", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kFramePage, "text/html");
    });
    other_.start();
  }

  void TearDown() override {
    if (app_) app_->terminate();
  }

  std::string state_file() const { return desktop_.home() + "/state/com.fennivox.velomir/window-main.state"; }

  // Serves the web app ("main" at /app/, with a frame of another site when asked) and
  // starts velomir on Chromium; main_ is its window once its page has loaded.
  void launch(bool with_frame = false) {
    const std::string frame = with_frame ? "http://localhost:" + std::to_string(other_.port()) + "/frame" : "";
    server_.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("{}", "application/json");
    });
    server_.http().Get("/app/", [frame](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_content(note_page("main", frame), "text/html");
    });
    server_.http().Get("/app/note", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("Cache-Control", "no-store");
      response.set_content(note_page(request.get_param_value("name") == "schrift" ? "schrift" : "ander", ""),
                           "text/html");
    });
    server_.start();
    app_ = desktop_.launch_velomir({{"VELOMIR_ENGINE", "chromium"},
                                    {"VELOMIR_SERVER", server_.origin()},
                                    {"XDG_STATE_HOME", desktop_.home() + "/state"}});
    ASSERT_TRUE(reported("main", "loaded", true)) << all_reports();
    std::optional<std::string> window = desktop_.find_app_window(20s);
    ASSERT_TRUE(window) << all_reports();
    main_ = *window;
  }

  // Opens the notebook, an app window of its own, by a click on main's link.
  void open_notebook() {
    std::optional<std::string> window = open_from(main_, "main", "schrift");
    ASSERT_TRUE(window) << "no notebook opened\n" << all_reports();
    notebook_ = *window;
  }

  // Clicks the link of `opener`'s page until the window of `page` opens; its X window.
  std::optional<std::string> open_from(const std::string& opener, const std::string& opener_page,
                                       const std::string& page) {
    const std::vector<std::string> before = desktop_.app_windows();
    if (!eventually([&] {
          click(opener, opener_page, kLinkY);
          return eventually([&] { return !reports(page, "loaded").empty(); }, 3s);
        }, 30s)) {
      return std::nullopt;
    }
    std::optional<std::string> opened;
    eventually([&] {
      for (const std::string& id : desktop_.app_windows()) {
        if (std::find(before.begin(), before.end(), id) == before.end()) opened = id;
      }
      return opened.has_value();
    }, 20s);
    return opened;
  }

  // Reports of `page` with member `key`, after the first `from` reports.
  std::vector<json> reports(const std::string& page, const std::string& key, std::size_t from = 0) const {
    std::vector<json> found;
    for (json& report : reports_of(server_, from)) {
      if (report.value("page", "") == page && report.contains(key)) found.push_back(std::move(report));
    }
    return found;
  }

  bool reported(const std::string& page, const std::string& key, const json& value, std::size_t from = 0) const {
    return eventually([&] {
      for (const json& report : reports(page, key, from)) {
        if (report[key] == value) return true;
      }
      return false;
    }, 30s);
  }

  // The position in the server's reports of `page`'s last "asked", or none.
  std::optional<std::size_t> last_asked(const std::string& page) const {
    std::optional<std::size_t> at;
    const std::vector<json> all = reports_of(server_);
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].value("page", "") == page && all[i].contains("asked")) at = i;
    }
    return at;
  }

  // Clicks `window`'s page at CSS height `y`, under whatever Chromium shows above it.
  void click(const std::string& window, const std::string& page, int y) {
    int above = 0;
    if (auto loaded = reports(page, "inner"); !loaded.empty()) {
      above = std::max(0, desktop_.window_size(window).second - loaded.back()["inner"].get<int>());
    }
    desktop_.xdotool({"windowactivate", "--sync", window});
    desktop_.xdotool({"mousemove", "--window", window, "100", std::to_string(above + y), "click", "1"});
  }

  void press(const std::string& window, const std::string& keys) {
    desktop_.xdotool({"windowactivate", "--sync", window});
    desktop_.xdotool({"key", "--clearmodifiers", "--delay", "30", keys});
  }

  ::testing::AssertionResult type_into(const std::string& window, const std::string& page, const std::string& text,
                                       bool click_first) {
    std::string before;
    if (auto typed = reports(page, "typed"); !typed.empty()) before = typed.back()["typed"];
    if (click_first) {
      click(window, page, kNoteY);
    } else {
      desktop_.xdotool({"windowactivate", "--sync", window});
    }
    desktop_.xdotool({"type", "--delay", "30", text});
    if (reported(page, "typed", before + text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << page << " never held \"" << before + text << "\"\n" << all_reports();
  }

  // Waits until Chromium's question shows in `window`, or until its page shows there
  // again; a window covered there by another shows neither.
  ::testing::AssertionResult wait_for_dialog(const std::string& window, bool shown) const {
    const std::string wanted = shown ? kChromiumDialogColour : kPageColour;
    if (eventually([&] { return colour_of_dialog_spot(desktop_, window) == wanted; }, 20s)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << (shown ? "no question showed\n" : "the question stayed\n")
                                         << all_reports();
  }

  // The window that has the keyboard, as the window manager says.
  std::string active_window() const {
    std::string id = desktop_.xdotool({"getactivewindow"});
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }

  // Answers the question shown in `window` by `keys` ("Escape" stays, "Return" leaves)
  // and waits until it has gone: the page shows again, or the window closed. Chromium
  // may not yet have given the question the keyboard when it shows in a window that
  // was just brought to the front: a key it didn't take is pressed again.
  ::testing::AssertionResult answer(const std::string& window, const std::string& keys) {
    const auto gone = [&] {
      const std::vector<std::string> open = desktop_.app_windows();
      return std::find(open.begin(), open.end(), window) == open.end() ||
             colour_of_dialog_spot(desktop_, window) == kPageColour;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      press(window, keys);
      if (eventually(gone, 7s)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the question stayed after " << keys << "\n" << all_reports();
  }

  // Chromium's question in the notebook, brought in front of the user, answered "stay"
  // (Escape): it goes, and the notebook stays in front with its text and the keyboard.
  void stay_in_notebook(std::size_t from) {
    ASSERT_TRUE(reported("schrift", "asked", notebook_text_, from)) << all_reports();
    EXPECT_TRUE(eventually([&] { return active_window() == notebook_; }, 10s)) << "the question is out of sight";
    ASSERT_TRUE(wait_for_dialog(notebook_, true));
    ASSERT_TRUE(answer(notebook_, "Escape"));
    ASSERT_TRUE(type_into(notebook_, "schrift", " en meer", /*click_first=*/false));
    notebook_text_ += " en meer";
    EXPECT_TRUE(app_->running());
  }

  std::string all_reports() const {
    std::string out;
    for (const std::string& body : server_.reports()) out += body + "\n";
    for (const std::string& body : other_.reports()) out += "frame: " + body + "\n";
    return out + (app_ ? app_->stderr_text() : "");
  }

  Desktop desktop_;
  WindowManager manager_{desktop_};
  TestServer server_;
  TestServer other_;  // the frame's other site
  std::unique_ptr<Process> app_;
  std::string main_;
  std::string notebook_;
  std::string notebook_text_;
};

struct WayToClose {
  const char* name;
  std::function<void(ChromiumClosing&)> close;
};

// The keys the controller sees close "main" only once every other page has had its say:
// staying in the notebook keeps both windows; leaving it ends the app, "main"'s own page
// asked last.
TEST_F(ChromiumClosing, TheCloseKeysAskTheOtherWindowsFirstAndStayingKeepsMain) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type_into(notebook_, "schrift", "notitie", /*click_first=*/true));
  notebook_text_ = "notitie";
  const std::vector<WayToClose> ways = {
      {"Ctrl+W in main", [](ChromiumClosing& test) { test.press(test.main_, "ctrl+w"); }},
      {"Ctrl+Q in main", [](ChromiumClosing& test) { test.press(test.main_, "ctrl+q"); }},
      {"Ctrl+Q in the notebook", [](ChromiumClosing& test) { test.press(test.notebook_, "ctrl+q"); }},
  };
  for (const WayToClose& way : ways) {
    SCOPED_TRACE(way.name);
    const std::size_t from = server_.reports().size();
    way.close(*this);
    stay_in_notebook(from);
    ASSERT_FALSE(HasFatalFailure());
    // "main" was never asked: the notebook's stay kept it, page and all.
    EXPECT_TRUE(reports("main", "asked", from).empty()) << all_reports();
    EXPECT_EQ(desktop_.app_windows(), (std::vector<std::string>{main_, notebook_}));
    EXPECT_EQ(reports("main", "loaded").size(), 1u);
  }

  // Leaving: the notebook goes, then "main"'s page is asked (it has nothing to lose).
  const std::size_t from = server_.reports().size();
  press(main_, "ctrl+q");
  ASSERT_TRUE(reported("schrift", "asked", notebook_text_, from)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(notebook_, true));
  ASSERT_TRUE(answer(notebook_, "Return"));
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
  ASSERT_TRUE(last_asked("main") && last_asked("schrift")) << all_reports();
  EXPECT_GT(*last_asked("main"), *last_asked("schrift")) << "main was asked before the notebook\n" << all_reports();
}

// Every window with something to lose is asked: Chromium shows one question at a
// time (and no other window takes the keyboard meanwhile), each window comes to the
// front with its own, and a window left goes while one stayed in keeps the app.
TEST_F(ChromiumClosing, EveryWindowWithSomethingToLoseIsAskedAndOneStayKeepsTheApp) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  std::optional<std::string> other = open_from(notebook_, "schrift", "ander");
  ASSERT_TRUE(other) << all_reports();
  ASSERT_TRUE(type_into(notebook_, "schrift", "notitie", /*click_first=*/true));
  ASSERT_TRUE(type_into(*other, "ander", "ook", /*click_first=*/true));
  const std::size_t from = server_.reports().size();
  press(main_, "ctrl+q");
  // The two questions, whichever comes first: the first is left, the second stayed in.
  std::optional<std::string> first;
  ASSERT_TRUE(eventually([&] {
    for (const std::string& window : {notebook_, *other}) {
      if (active_window() == window && colour_of_dialog_spot(desktop_, window) == kChromiumDialogColour) {
        first = window;
      }
    }
    return first.has_value();
  }, 20s)) << "no question came\n" << all_reports();
  const std::string second = *first == notebook_ ? *other : notebook_;
  ASSERT_TRUE(answer(*first, "Return"));
  ASSERT_TRUE(eventually([&] { return desktop_.app_windows().size() == 2; }, 20s)) << all_reports();
  EXPECT_TRUE(eventually([&] { return active_window() == second; }, 10s)) << "the second question is out of sight";
  ASSERT_TRUE(wait_for_dialog(second, true));
  ASSERT_TRUE(answer(second, "Escape"));
  EXPECT_EQ(desktop_.app_windows(), (std::vector<std::string>{main_, second}));
  EXPECT_TRUE(reports("main", "asked", from).empty()) << all_reports();
  EXPECT_FALSE(reports("schrift", "asked", from).empty());
  EXPECT_FALSE(reports("ander", "asked", from).empty());
  const std::string page = second == notebook_ ? "schrift" : "ander";
  EXPECT_TRUE(type_into(second, page, " blijft", /*click_first=*/false));
  EXPECT_TRUE(app_->running());
}

// Chromium closes "main" on its close button by itself, with no word to the controller
// first: the notebook is asked as "main" goes, staying keeps the notebook and its text
// (the app goes on without "main", whose size is saved as it closes), and the app ends
// with 0 when the notebook closes too. Leaving at once ends the app.
TEST_F(ChromiumClosing, TheCloseButtonOfMainAsksTheOtherWindowsAndTheAppEndsWithTheLast) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type_into(notebook_, "schrift", "notitie", /*click_first=*/true));
  notebook_text_ = "notitie";
  std::size_t from = server_.reports().size();
  desktop_.close_window(main_);
  stay_in_notebook(from);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(desktop_.app_windows(), std::vector<std::string>{notebook_});
  EXPECT_TRUE(std::filesystem::exists(state_file())) << "main's size wasn't kept as it closed";

  // Without "main" the notebook is the app: its close button and Ctrl+Q ask, and
  // staying keeps it each time.
  const std::vector<WayToClose> ways = {
      {"Ctrl+Q in the notebook", [](ChromiumClosing& test) { test.press(test.notebook_, "ctrl+q"); }},
      {"the notebook's close button", [](ChromiumClosing& test) { test.desktop_.close_window(test.notebook_); }},
  };
  for (const WayToClose& way : ways) {
    SCOPED_TRACE(way.name);
    from = server_.reports().size();
    way.close(*this);
    stay_in_notebook(from);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(desktop_.app_windows(), std::vector<std::string>{notebook_});
  }

  {
    // A second start brings the notebook to the front, as it would "main".
    PlainWindow other(desktop_, "Another application");
    ASSERT_FALSE(other.id().empty());
    auto active_is = [&](const std::string& id) {
      std::string active = desktop_.xdotool({"getactivewindow"});
      while (!active.empty() && std::isspace(static_cast<unsigned char>(active.back()))) active.pop_back();
      return active == id;
    };
    desktop_.xdotool({"windowactivate", "--sync", other.id()});
    ASSERT_TRUE(eventually([&] { return active_is(other.id()); }, 10s));
    auto second = desktop_.launch_velomir({{"VELOMIR_ENGINE", "chromium"},
                                           {"VELOMIR_SERVER", server_.origin()},
                                           {"XDG_STATE_HOME", desktop_.home() + "/state"}});
    EXPECT_EQ(second->wait(20s), std::optional<int>(0)) << second->stderr_text();
    EXPECT_TRUE(eventually([&] { return active_is(notebook_); }, 10s)) << "the notebook stayed behind";
    EXPECT_EQ(desktop_.app_windows(), std::vector<std::string>{notebook_});
  }

  from = server_.reports().size();
  press(notebook_, "ctrl+q");
  ASSERT_TRUE(reported("schrift", "asked", notebook_text_, from)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(notebook_, true));
  ASSERT_TRUE(answer(notebook_, "Return"));
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

TEST_F(ChromiumClosing, LeavingTheNotebookAsMainsCloseButtonAsksEndsTheApp) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type_into(notebook_, "schrift", "notitie", /*click_first=*/true));
  const std::size_t from = server_.reports().size();
  desktop_.close_window(main_);
  ASSERT_TRUE(reported("schrift", "asked", "notitie", from)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(notebook_, true));
  ASSERT_TRUE(answer(notebook_, "Return"));
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

// A window whose page has nothing to lose closes without a question, whichever way
// "main" closes.
class ChromiumClosingWithNothingToLose : public ChromiumClosing,
                                         public ::testing::WithParamInterface<const char*> {};

TEST_P(ChromiumClosingWithNothingToLose, EndsTheAppAtOnce) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  // Pressed in, so it could ask; its note is empty.
  click(notebook_, "schrift", kNoteY);
  const std::string way = GetParam();
  if (way == "close button") {
    desktop_.close_window(main_);
  } else {
    press(main_, way);
  }
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
  // Its page had its say before "main"'s. After the close button the notebook is the
  // last window, and Chromium may end before its report has left.
  if (way != "close button") EXPECT_TRUE(reported("schrift", "asked", "")) << all_reports();
}

INSTANTIATE_TEST_SUITE_P(Ways, ChromiumClosingWithNothingToLose, ::testing::Values("close button", "ctrl+w", "ctrl+q"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// A stop signal ends the session: every window goes unasked, also while one of them asks.
struct StopCase {
  int signal;
  bool while_asking;
  const char* name;
};

class ChromiumClosingOnASignal : public ChromiumClosing, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ChromiumClosingOnASignal, EndsEveryWindowWithoutAsking) {
  launch();
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type_into(notebook_, "schrift", "notitie", /*click_first=*/true));
  if (GetParam().while_asking) {
    const std::size_t from = server_.reports().size();
    press(main_, "ctrl+q");
    ASSERT_TRUE(reported("schrift", "asked", "notitie", from)) << all_reports();
    ASSERT_TRUE(wait_for_dialog(notebook_, true));
  }
  kill(app_->pid(), GetParam().signal);
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

INSTANTIATE_TEST_SUITE_P(Signals, ChromiumClosingOnASignal,
                         ::testing::Values(StopCase{SIGTERM, false, "SIGTERM"}, StopCase{SIGINT, false, "SIGINT"},
                                           StopCase{SIGHUP, false, "SIGHUP"},
                                           StopCase{SIGTERM, true, "SIGTERMWhileAWindowAsks"}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The keyboard in a frame of another site (a process of Chromium's own): Ctrl+W and
// Ctrl+Q close from there as anywhere in "main", the notebook asked first.
TEST_F(ChromiumClosing, TheCloseKeysWorkFromAFrameOfAnotherSite) {
  launch(/*with_frame=*/true);
  ASSERT_FALSE(HasFatalFailure());
  open_notebook();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type_into(notebook_, "schrift", "notitie", /*click_first=*/true));
  notebook_text_ = "notitie";
  // Chromium routes a click to such a frame only once it has drawn it; then the frame
  // has the keyboard.
  const auto keyboard_in_frame = [&] {
    return eventually([&] {
      const std::size_t from = other_.reports().size();
      click(main_, "main", kFrameY);
      desktop_.xdotool({"key", "--clearmodifiers", "x"});
      return eventually([&] {
        for (const json& report : reports_of(other_, from)) {
          if (report.value("key", "") == "x") return true;
        }
        return false;
      }, 2s);
    }, 30s);
  };
  for (const char* key : {"ctrl+w", "ctrl+q"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(keyboard_in_frame()) << "the frame never got the keyboard\n" << all_reports();
    const std::size_t from = server_.reports().size();
    desktop_.xdotool({"key", "--clearmodifiers", key});
    stay_in_notebook(from);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(reports("main", "asked", from).empty()) << all_reports();
    EXPECT_EQ(desktop_.app_windows(), (std::vector<std::string>{main_, notebook_}));
  }
  ASSERT_TRUE(keyboard_in_frame()) << all_reports();
  const std::size_t from = server_.reports().size();
  desktop_.xdotool({"key", "--clearmodifiers", "ctrl+q"});
  ASSERT_TRUE(reported("schrift", "asked", notebook_text_, from)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(notebook_, true));
  ASSERT_TRUE(answer(notebook_, "Return"));
  EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << all_reports();
}

}  // namespace
}  // namespace velomir::e2e
