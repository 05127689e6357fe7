/*
 * Builds the note pages from one script template, serves them, and drives the app's windows
 * through xdotool. What a page does comes back as JSON posted to the test server; the waiting
 * methods poll that growing list instead of asking the page. Page names chain: "main" opens
 * "main.v" by its link and "main.p" by its popup, and the name in a window's title is how the test
 * finds that window again. Launching comes first, since it registers the routes, starts the server
 * and then the app.
 */
#include "tests/e2e/note_pages.hpp"

#include <sstream>

#include <httplib.h>

#include "tests/e2e/web_app_server.hpp"

namespace velomir::e2e {

using nlohmann::json;

namespace {

// The page's own wording for its question; engines may leave it out.
constexpr const char* kNoteScript = R"JS(
const note = document.getElementById('note');
const tell = (value) => fetch('/report', { method: 'POST', keepalive: true,
    body: JSON.stringify(Object.assign({ page: NAME }, value)) });
note.addEventListener('input', () => tell({ typed: note.value }));
addEventListener('beforeunload', (event) => {
  tell({ asked: note.value });
  if (!note.value && !EAGER) return;
  event.preventDefault();
  event.returnValue = 'Je notitie is nog niet bewaard';
});
document.getElementById('popup').addEventListener('click', (event) => {
  event.preventDefault();
  window.open('/app/note?name=' + NAME + '.p', '', 'width=500,height=400');
});
if (STORM) {
  let reloads = 0;
  note.addEventListener('input', () => {
    if (reloads) return;
    setInterval(() => { tell({ reload: ++reloads }); location.reload(); }, 100);
  }, { once: true });
}
if (EAGER) {
  const shown = Number(sessionStorage.getItem('shown') || 0) + 1;
  sessionStorage.setItem('shown', String(shown));
  tell({ shown });
  if (shown < 5) setTimeout(() => location.reload(), 50);
}
pageOnScreen.then(() => tell({ loaded: true }));
)JS";

std::string note_page(const std::string& name, MainPage kind = MainPage::kNote) {
  std::string script = kNoteScript;
  script.replace(script.find("STORM"), 5, kind == MainPage::kStorm ? "true" : "false");
  // EAGER stands in the script twice, so it needs a loop. Searching again from the same position
  // is enough, because neither "true" nor "false" contains the word.
  for (auto at = script.find("EAGER"); at != std::string::npos; at = script.find("EAGER", at)) {
    script.replace(at, 5, kind == MainPage::kEager ? "true" : "false");
  }
  // The dumped name brings its own quotes and so is a complete JavaScript string: `page: NAME`
  // becomes `page: "main"`. The search goes on behind the inserted text, so a name that held the
  // placeholder couldn't loop forever.
  const std::string quoted = json(name).dump();
  for (auto at = script.find("NAME"); at != std::string::npos; at = script.find("NAME", at + quoted.size())) {
    script.replace(at, 4, quoted);
  }
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + name +
         "</title><script>" + kPageOnScreen + "</script></head><body style=\"margin:0\">"
         "<a id=\"window\" href=\"/app/note?name=" + name + ".v\" target=\"_blank\" "
         "style=\"display:block;height:200px\">nieuw venster</a>"
         "<a id=\"popup\" href=\"#\" style=\"display:block;height:200px\">popup</a>"
         "<textarea id=\"note\" style=\"display:block;width:600px;height:200px;margin:0;border:0\"></textarea>"
         "<script>" + script + "</script></body></html>";
}

// Names are the test's own: letters and dots.
std::string safe_name(const std::string& name) {
  // The name goes into the title and the link unescaped, so anything else is replaced whole:
  // "main.v.p" passes, "main2" becomes "bad". An empty name passes as it is.
  for (char c : name) {
    if (!(c == '.' || (c >= 'a' && c <= 'z'))) return "bad";
  }
  return name;
}

}  // namespace

void NotePages::launch(Main main) {
  // The app asks for its configuration before it opens the web app, so this route has to answer
  // for /app/ to be loaded at all.
  server_.http().Get("/api/config", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{}", "application/json");
  });
  server_.http().Get("/app/", [main](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(note_page("main", main), "text/html");
  });
  server_.http().Get("/app/note", [](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    // The default kind applies here: opened windows neither storm nor reload themselves, whatever
    // "main" does.
    response.set_content(note_page(safe_name(request.get_param_value("name"))), "text/html");
  });
  server_.start();
  app_ = desktop_.launch_velomir({{"VELOMIR_SERVER", server_.origin()}});
  // A failed ASSERT leaves only this method. The test itself goes on, with `main_` empty, unless
  // it checks for the fatal failure.
  ASSERT_TRUE(reported("main", "loaded", true)) << all_reports();
  std::optional<std::string> window = desktop_.find_app_window(20s);
  ASSERT_TRUE(window) << all_reports();
  main_ = *window;
}

std::vector<json> NotePages::reports(const std::string& key, const std::string& page) const {
  std::vector<json> found;
  for (const std::string& text : server_.reports()) {
    // With exceptions off, a body that isn't JSON gives a discarded value, which is no object and
    // is skipped below.
    json report = json::parse(text, nullptr, false);
    if (report.is_object() && report.contains(key) && (page.empty() || report.value("page", "") == page)) {
      found.push_back(std::move(report));
    }
  }
  return found;
}

bool NotePages::reported(const std::string& page, const std::string& key, const json& value) const {
  // Earlier reports count too: a value that was reported before the call is found at once, so this
  // can't wait for a second "loaded" of the same page. Indexing by `key` relies on reports()
  // returning only objects that have it.
  return eventually([&] {
    for (const json& report : reports(key, page)) {
      if (report[key] == value) return true;
    }
    return false;
  }, 30s);
}

namespace {
// An app window's title: the page's title, isolated, then its host.
std::string title_pattern(const std::string& name) {
  // The isolate characters enclose the whole name, so "main" doesn't also match the window of
  // "main.v". The dot is escaped because the title is matched as a regular expression.
  std::string pattern = "\u2068";
  for (char c : name) pattern += c == '.' ? std::string("\\.") : std::string(1, c);
  return pattern + "\u2069 \u2014 .*";
}
}  // namespace

std::optional<std::string> NotePages::window_of(const std::string& name) const {
  return desktop_.find_window(title_pattern(name), 20s);
}

std::vector<std::string> NotePages::windows_of(const std::string& name) const {
  return desktop_.windows(title_pattern(name));
}

void NotePages::click(const std::string& window, int x, int y) {
  desktop_.xdotool({"windowfocus", "--sync", window});
  // The click goes to whatever lies under the pointer, so `window` must not be covered at that
  // point.
  desktop_.xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

::testing::AssertionResult NotePages::type_into(const std::string& window, const std::string& page,
                                                const std::string& text, bool click_first) {
  std::string before;
  // The page reports its whole note, not the new keys: after "ab", typing "c" waits for "abc". So
  // the note must still hold what it last reported, with the caret at its end.
  if (auto typed = reports("typed", page); !typed.empty()) before = typed.back()["typed"];
  if (click_first) {
    click(window, 100, kNoteY);
  } else {
    desktop_.xdotool({"windowfocus", "--sync", window});
  }
  desktop_.xdotool({"type", "--delay", "30", text});
  if (reported(page, "typed", before + text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << page << " never held \"" << before + text << "\"\n" << all_reports();
}

void NotePages::press(const std::string& window, const std::string& keys) {
  desktop_.xdotool({"windowfocus", "--sync", window});
  desktop_.xdotool({"key", "--clearmodifiers", keys});
}

std::vector<std::string> NotePages::questions() const { return desktop_.windows("Deze pagina verlaten\\?"); }

std::optional<std::string> NotePages::wait_for_question() const {
  return desktop_.find_window("Deze pagina verlaten\\?", 20s);
}

::testing::AssertionResult NotePages::answer(const std::string& keys) {
  std::optional<std::string> question = wait_for_question();
  if (!question) return ::testing::AssertionFailure() << "no question\n" << all_reports();
  press(*question, keys);
  // Waits until no question is left at all, so a second open one makes this fail even when the
  // first was answered.
  if (!eventually([&] { return questions().empty(); }, 20s)) {
    return ::testing::AssertionFailure() << "the question stayed after " << keys;
  }
  return ::testing::AssertionSuccess();
}

std::string NotePages::transient_for(const std::string& window) const {
  const std::string property = desktop_.window_property(window, "WM_TRANSIENT_FOR");
  const auto at = property.find("# 0x");
  if (at == std::string::npos) return "";
  // The property ends like "# 0x1400003"; skipping two characters leaves the hexadecimal id, here
  // 20971523 in decimal, the form xdotool prints, so the two can be compared as text.
  return std::to_string(std::stoul(property.substr(at + 2), nullptr, 16));
}

std::string NotePages::all_reports() const {
  std::string out;
  for (const std::string& body : server_.reports()) out += body + "\n";
  // `app_` is still null before the launch; then only the reports are returned.
  return out + (app_ ? app_->stderr_text() : "");
}

}  // namespace velomir::e2e
