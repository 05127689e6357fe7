// The window's everyday life on the Chromium engine, end to end: the real velomir with
// VELOMIR_ENGINE=chromium under Xvfb and openbox, a real server on 127.0.0.1 whose page
// reports what reaches it. The window opens as it was left (the state file the WebKit
// engine keeps too), nothing typed is lost on close, zoom follows the site across
// restarts, the page keeps the keys it handles but Ctrl+W and Ctrl+Q, and Chromium's own
// dialogs and lists answer the keyboard. Every wait is on something a peer saw (a
// page's report, an X property, a pixel of the window, an exit); a deadline only ends a
// wait that would otherwise hang.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/chromium_dialog.hpp"
#include "tests/e2e/desktop_peers.hpp"
#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// The page's colour, which none of Chromium's dialogs has.
constexpr const char* kPageColour = "#2050A0";

// The web app's page: a note that asks before it is left while it holds text, a list,
// and keys: "a", "c", "o" ask with alert(), confirm() and prompt(), "l" gives the list
// the keyboard, "k" makes the page keep Ctrl+F, Ctrl+P, Ctrl+S, Ctrl+W and Ctrl+Q for
// itself. Every key the page gets is reported as "down", every size of its view as
// "width"/"height" (zoom shows as a narrower view). Reports go out with keepalive, so
// those of a closing page still arrive.
constexpr const char* kPage = R"HTML(
<style>body { background: #2050a0; margin: 0 }
#note { display: block; width: 400px; height: 100px; margin: 200px 0 0 20px }
#list { position: absolute; left: 600px; top: 300px; font-size: 20px }</style>
<textarea id="note"></textarea>
<select id="list"><option>appel</option><option>peer</option><option>kers</option></select>
<script>
const note = document.getElementById('note');
const list = document.getElementById('list');
const tell = (value) => fetch('/report', { method: 'POST', keepalive: true, body: JSON.stringify(value) });
let keeps = false;
tell({ loaded: true, width: innerWidth, height: innerHeight });
addEventListener('resize', () => tell({ width: innerWidth, height: innerHeight }));
note.addEventListener('input', () => tell({ typed: note.value }));
list.addEventListener('change', () => tell({ picked: list.value }));
list.addEventListener('focus', () => tell({ listed: true }));
addEventListener('beforeunload', (event) => {
  tell({ asked: note.value });
  if (!note.value) return;
  event.preventDefault();
  event.returnValue = 'Je notitie is nog niet bewaard';
});
addEventListener('keydown', (event) => {
  const name = (event.ctrlKey ? 'ctrl+' : '') + event.key.toLowerCase();
  tell({ down: name });
  if (keeps && event.ctrlKey && 'fpswq'.includes(event.key.toLowerCase())) {
    event.preventDefault();
    tell({ own: name });
    return;
  }
  if (event.target === note || event.ctrlKey) return;
  if (event.key === 'k') { keeps = true; tell({ keeps }); }
  if (event.key === 'a') { tell({ alerting: true }); alert('Goal!'); tell({ alerted: true }); }
  if (event.key === 'c') { tell({ confirming: true }); tell({ confirmed: confirm('Nog een?') }); }
  if (event.key === 'o') { tell({ prompting: true }); tell({ prompted: prompt('Wie scoorde?', '') }); }
  if (event.key === 'l') list.focus();
});
</script>)HTML";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class WindowLife : public ::testing::Test {
 public:  // the tests' ways of closing reach in
  void SetUp() override {
    ASSERT_FALSE(manager_.failure()) << *manager_.failure();
    serve_web_app(server_, kPage);
  }

  void TearDown() override {
    if (app_) app_->terminate();
  }

  std::string state_home() const { return desktop_.home() + "/state"; }
  std::string state_file() const { return state_home() + "/com.fennivox.velomir/window-main.state"; }

  // Starts velomir on Chromium and waits for the page to load in its window.
  void start() {
    const std::size_t loads = reports("loaded").size();
    page_from_ = server_.reports().size();
    app_ = desktop_.launch_velomir({{"VELOMIR_ENGINE", "chromium"},
                                    {"VELOMIR_SERVER", server_.origin()},
                                    {"XDG_STATE_HOME", state_home()}});
    ASSERT_TRUE(eventually([&] { return reports("loaded").size() > loads; }, 40s)) << what_happened(*app_, server_);
    std::optional<std::string> window = desktop_.find_window("test", 20s);
    ASSERT_TRUE(window) << app_->stderr_text();
    window_ = *window;
  }

  // Ends the app by `close` and waits for status 0.
  void end(const std::function<void()>& close) {
    close();
    EXPECT_EQ(app_->wait(20s), std::optional<int>(0)) << what_happened(*app_, server_);
  }

  std::vector<json> reports(const std::string& key, std::size_t from = 0) const {
    std::vector<json> found;
    const std::vector<std::string> all = server_.reports();
    for (std::size_t i = from; i < all.size(); ++i) {
      json report = json::parse(all[i], nullptr, false);
      if (report.is_object() && report.contains(key)) found.push_back(std::move(report));
    }
    return found;
  }

  // Waits for a report with `key` equal to `value`, made after the first `from` reports.
  bool reported(const std::string& key, const json& value, std::size_t from = 0) const {
    return eventually([&] {
      for (const json& report : reports(key, from)) {
        if (report[key] == value) return true;
      }
      return false;
    }, 30s);
  }

  // The page's view size as it last said.
  std::pair<int, int> view() const {
    std::vector<json> sizes = reports("width");
    if (sizes.empty()) return {0, 0};
    return {sizes.back()["width"].get<int>(), sizes.back()["height"].get<int>()};
  }

  void press(const std::string& keys) {
    desktop_.xdotool({"windowfocus", "--sync", window_});
    desktop_.xdotool({"key", "--clearmodifiers", "--delay", "30", keys});
  }

  // Presses `keys` until the page reports them: right after the start the window may
  // not have given its page the keyboard yet.
  ::testing::AssertionResult press_to_page(const std::string& keys, const std::string& down) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      const std::size_t from = server_.reports().size();
      press(keys);
      const bool got = eventually([&] {
        for (const json& report : reports("down", from)) {
          if (report["down"] == down) return true;
        }
        return false;
      }, 3s);
      if (got) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the page never got " << keys << "\n" << all_reports();
  }

  ::testing::AssertionResult type_into_note(const std::string& text, bool click_first) {
    std::string before;
    if (auto typed = reports("typed", page_from_); !typed.empty()) before = typed.back()["typed"];
    desktop_.xdotool({"windowfocus", "--sync", window_});
    if (click_first) {
      // The note is 200 CSS pixels below the top of the view, under whatever Chromium
      // shows above the page.
      const int above = desktop_.window_size(window_).second - view().second;
      desktop_.xdotool({"mousemove", "--window", window_, "100", std::to_string(above + 250), "click", "1"});
    }
    desktop_.xdotool({"type", "--delay", "30", text});
    if (reported("typed", before + text)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the note never held \"" << before + text << "\"\n" << all_reports();
  }

  // The colour of the window's pixel at (x, y), as "#RRGGBB".
  std::string colour_at(int x, int y) const { return e2e::colour_at(desktop_, window_, x, y); }

  // Chromium draws its page dialogs (and its "Leave app?") into the window.
  bool dialog_shown() const { return chromium_dialog_shown(desktop_, window_, kPageColour); }
  ::testing::AssertionResult wait_for_dialog(bool shown) const {
    if (eventually([&] { return dialog_shown() == shown; }, 20s)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (shown ? "no dialog showed\n" : "the dialog stayed\n") << all_reports();
  }

  bool maximized() const {
    return desktop_.window_property(window_, "_NET_WM_STATE").find("_NET_WM_STATE_MAXIMIZED_HORZ") !=
           std::string::npos;
  }

  std::string all_reports() const {
    std::string out;
    for (const std::string& body : server_.reports()) out += body + "\n";
    return out + (app_ ? app_->stderr_text() : "");
  }

  Desktop desktop_;
  WindowManager manager_{desktop_};
  TestServer server_;
  std::unique_ptr<Process> app_;
  std::string window_;
  std::size_t page_from_ = 0;  // the reports before this run's page
};

struct WayToClose {
  const char* name;
  std::function<void(WindowLife&)> close;
};

// ---- the window opens as it was left ---------------------------------------------------

class RememberedGeometry : public WindowLife {
 protected:
  const std::vector<WayToClose> ways_ = {
      {"the window manager's close", [](WindowLife& life) { life.desktop_.close_window(life.window_); }},
      {"Ctrl+W", [](WindowLife& life) { life.press("ctrl+w"); }},
      {"Ctrl+Q", [](WindowLife& life) { life.press("ctrl+q"); }},
      {"SIGTERM", [](WindowLife& life) { kill(life.app_->pid(), SIGTERM); }},
      {"SIGINT", [](WindowLife& life) { kill(life.app_->pid(), SIGINT); }},
      {"SIGHUP", [](WindowLife& life) { kill(life.app_->pid(), SIGHUP); }},
  };
};

TEST_F(RememberedGeometry, EveryWayOfClosingKeepsTheSizeForTheNextStart) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  // The first start: the page's view is the app's first size.
  ASSERT_TRUE(eventually([&] { return view() == std::make_pair(1180, 820); }, 20s)) << all_reports();
  int step = 0;
  for (const WayToClose& way : ways_) {
    SCOPED_TRACE(way.name);
    const int width = 800 + 20 * step, height = 600 + 10 * step;
    ++step;
    desktop_.xdotool({"windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
    // Chromium has laid the page out at the new size once the page says so.
    ASSERT_TRUE(eventually([&] { return view().first == width; }, 20s)) << all_reports();
    end([&] { way.close(*this); });
    EXPECT_EQ(read_text(state_file()), "width=" + std::to_string(width) + "\nheight=" + std::to_string(height) +
                                           "\nmaximized=false\nfullscreen=false\n");
    start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(desktop_.window_size(window_), std::make_pair(width, height));
    EXPECT_FALSE(maximized());
  }
  end([&] { desktop_.close_window(window_); });
}

TEST_F(RememberedGeometry, MaximizedComesBackWithTheSizeUnderIt) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  desktop_.xdotool({"windowsize", "--sync", window_, "900", "700"});
  ASSERT_TRUE(eventually([&] { return view().first == 900; }, 20s)) << all_reports();
  run({fixture_binary("x11-maximize-window"), window_}, desktop_.environment());
  ASSERT_TRUE(eventually([&] { return maximized() && view().first > 900; }, 20s)) << all_reports();
  end([&] { press("ctrl+w"); });
  EXPECT_EQ(read_text(state_file()), "width=900\nheight=700\nmaximized=true\nfullscreen=false\n");

  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(eventually([&] { return maximized(); }, 20s));
  end([&] { kill(app_->pid(), SIGTERM); });
  // The size under the maximized one is still the one the user gave it.
  EXPECT_EQ(read_text(state_file()), "width=900\nheight=700\nmaximized=true\nfullscreen=false\n");
}

// The state file is the one source of truth: Chromium's own memory of where its app
// window was doesn't bring back another size, and a damaged file gives the first
// start's size.
TEST_F(RememberedGeometry, TheStateFileAloneSaysHowTheWindowOpens) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  desktop_.xdotool({"windowsize", "--sync", window_, "900", "700"});
  ASSERT_TRUE(eventually([&] { return view().first == 900; }, 20s)) << all_reports();
  end([&] { desktop_.close_window(window_); });

  std::ofstream(state_file(), std::ios::binary | std::ios::trunc) << "width=1000\nheight=650\n";
  start();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(desktop_.window_size(window_), std::make_pair(1000, 650));
  end([&] { kill(app_->pid(), SIGTERM); });

  const std::string damaged[] = {
      "",
      "width=900\nhei",
      "width=99999999999999999999\nheight=700\n",
      "width=-900\nheight=-700\n",
      "Dit is geen vensterstand.\n",
      std::string("width=900\0height=700\n", 21),
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    std::ofstream(state_file(), std::ios::binary | std::ios::trunc) << text;
    const std::size_t from = server_.reports().size();
    start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(eventually([&] {
      std::vector<json> sizes = reports("width", from);
      return !sizes.empty() && sizes.back()["width"] == 1180 && sizes.back()["height"] == 820;
    }, 20s)) << all_reports();
    EXPECT_FALSE(maximized());
    end([&] { kill(app_->pid(), SIGTERM); });
  }
}

// ---- nothing typed is lost on close ----------------------------------------------------

TEST_F(WindowLife, ClosingAPageWithTextAsksAndStayingKeepsIt) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(type_into_note("notitie", /*click_first=*/true));
  std::string text = "notitie";
  const std::vector<std::pair<WayToClose, std::string>> ways = {
      {{"Ctrl+W", [](WindowLife& life) { life.press("ctrl+w"); }}, " een"},
      {{"the window manager's close", [](WindowLife& life) { life.desktop_.close_window(life.window_); }}, " twee"},
      {{"Ctrl+Q", [](WindowLife& life) { life.press("ctrl+q"); }}, " drie"},
  };
  for (const auto& [way, more] : ways) {
    SCOPED_TRACE(way.name);
    const std::size_t from = server_.reports().size();
    way.close(*this);
    ASSERT_TRUE(reported("asked", text, from)) << all_reports();
    // Chromium's own question: Escape stays.
    ASSERT_TRUE(wait_for_dialog(true));
    press("Escape");
    ASSERT_TRUE(wait_for_dialog(false));
    // The same page, its text and the keyboard: what is typed next follows it.
    ASSERT_TRUE(type_into_note(more, /*click_first=*/false));
    text += more;
    EXPECT_TRUE(app_->running());
    EXPECT_EQ(reports("loaded").size(), 1u) << all_reports();
  }
  // Leaving: the question's default button.
  const std::size_t from = server_.reports().size();
  desktop_.close_window(window_);
  ASSERT_TRUE(reported("asked", text, from)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(true));
  end([&] { press("Return"); });
}

// A stop signal ends the session: nobody may be there to answer, and nothing asks.
TEST_F(WindowLife, AStopSignalClosesWithoutAsking) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(type_into_note("notitie", /*click_first=*/true));
    end([&] { kill(app_->pid(), signal); });
  }
}

// ---- zoom follows the site -------------------------------------------------------------

TEST_F(WindowLife, ZoomComesBackAfterARestartAndCtrlZeroResetsIt) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(eventually([&] { return view().first > 0; }, 20s));
  const int normal = view().first;
  const auto zoom_with = [&](const std::string& keys, int from) {
    press(keys);
    EXPECT_TRUE(eventually([&] { return view().first != from; }, 15s)) << keys << "\n" << all_reports();
    return view().first;
  };
  int width = zoom_with("ctrl+plus", normal);
  width = zoom_with("ctrl+plus", width);
  ASSERT_LT(width, normal);
  const int zoomed = width;
  end([&] { press("ctrl+w"); });

  start();
  ASSERT_FALSE(HasFatalFailure());
  // Chromium gives the page its site's level as it shows it, at times just after the
  // page's first report.
  EXPECT_TRUE(eventually([&] { return view().first == zoomed; }, 15s)) << all_reports();
  EXPECT_EQ(zoom_with("ctrl+0", zoomed), normal);
  end([&] { kill(app_->pid(), SIGTERM); });

  start();
  ASSERT_FALSE(HasFatalFailure());
  // A key's round trip: a level that came with the page would have shown by then.
  ASSERT_TRUE(press_to_page("x", "x"));
  EXPECT_EQ(view().first, normal) << all_reports();
  end([&] { desktop_.close_window(window_); });
}

// ---- keys ------------------------------------------------------------------------------

// A key the page handles is the page's: Chromium's find, print and save stay away, and
// the page still has the keyboard after each.
TEST_F(WindowLife, AKeyThePageHandlesIsThePages) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(press_to_page("k", "k"));
  ASSERT_TRUE(reported("keeps", true));
  for (const char* key : {"ctrl+f", "ctrl+p", "ctrl+s"}) {
    SCOPED_TRACE(key);
    const std::size_t from = server_.reports().size();
    press(key);
    ASSERT_TRUE(reported("own", key, from)) << all_reports();
    EXPECT_TRUE(press_to_page("x", "x"));
  }
  EXPECT_FALSE(dialog_shown());
}

// Ctrl+W and Ctrl+Q close the window even when the page keeps them.
TEST_F(WindowLife, CtrlWAndCtrlQCloseEvenWhenThePageKeepsThem) {
  for (const char* key : {"ctrl+w", "ctrl+q"}) {
    SCOPED_TRACE(key);
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(press_to_page("k", "k"));
    ASSERT_TRUE(reported("keeps", true));
    end([&] { press(key); });
  }
}

// ---- dialogs and lists by keyboard -----------------------------------------------------

TEST_F(WindowLife, DialogsAndListsAnswerTheKeyboard) {
  start();
  ASSERT_FALSE(HasFatalFailure());
  // An alert goes by Return.
  ASSERT_TRUE(press_to_page("a", "a"));
  ASSERT_TRUE(reported("alerting", true));
  ASSERT_TRUE(wait_for_dialog(true));
  press("Return");
  ASSERT_TRUE(reported("alerted", true)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(false));

  // A confirm is refused by Escape.
  ASSERT_TRUE(press_to_page("c", "c"));
  ASSERT_TRUE(wait_for_dialog(true));
  press("Escape");
  ASSERT_TRUE(reported("confirmed", false)) << all_reports();
  ASSERT_TRUE(wait_for_dialog(false));

  // A prompt takes what is typed, and Return gives it.
  ASSERT_TRUE(press_to_page("o", "o"));
  ASSERT_TRUE(wait_for_dialog(true));
  desktop_.xdotool({"type", "--delay", "30", "Kees"});
  press("Return");
  ASSERT_TRUE(reported("prompted", "Kees")) << all_reports();
  ASSERT_TRUE(wait_for_dialog(false));

  // A list opens by Alt+Down, and the arrows and Return pick from it.
  ASSERT_TRUE(press_to_page("l", "l"));
  ASSERT_TRUE(reported("listed", true));
  const int above = desktop_.window_size(window_).second - view().second;
  // Just below the list's box, where its open list shows.
  const auto list_open = [&] { return colour_at(610, above + 345) != kPageColour; };
  ASSERT_FALSE(list_open());
  press("alt+Down");
  ASSERT_TRUE(eventually(list_open, 20s)) << all_reports();
  press("Down");
  press("Down");
  press("Return");
  ASSERT_TRUE(reported("picked", "kers")) << all_reports();
  end([&] { desktop_.close_window(window_); });
}

}  // namespace
}  // namespace velomir::e2e
