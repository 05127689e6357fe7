// The keyboard reaches what is shown over the page: the page's alert, confirm and prompt
// dialogs, the engine's sign-in dialog and the list of a <select>. Keeping Tab inside
// the page must not take the focus away from them.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <glib.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/keys_fixture.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// "a", "c" and "o" ask with alert(), confirm() and prompt() and report the answer once
// the dialog is gone; "l" puts the focus on the list, whose every change is reported.
// Two links around it give Tab somewhere to go; "u" goes to a page behind a password,
// each time another one. Every key the page itself gets is reported as "down".
constexpr char kDialogsAndList[] = R"HTML(
<a href="#een" id="first">een</a>
<select id="list"><option>appel</option><option>peer</option><option>kers</option>
<option>pruim</option></select>
<a href="#twee" id="last">twee</a>
<script>
const list = document.getElementById('list');
list.addEventListener('change', () => report('picked', {value: list.value}));
list.addEventListener('focus', () => report('list-focused'));
addEventListener('keydown', (event) => {
  report('down', {key: event.key});
  if (event.key === 'a') { alert('Goal!'); report('alerted'); }
  if (event.key === 'c') report('confirmed', {answer: confirm('Nog een?')});
  if (event.key === 'o') report('prompted', {answer: prompt('Wie scoorde?', '')});
  if (event.key === 'l') list.focus();
  if (event.key === 'u') {
    const round = Number(sessionStorage.getItem('round') || 0) + 1;
    sessionStorage.setItem('round', String(round));
    location.href = '/private-' + round + '/';
  }
});
document.addEventListener('focusin', (event) => report('focus', {id: event.target.id || ''}));
</script>
)HTML";

class EngineUiKeys : public KeysFixture {
 protected:
  std::string page_extra() const override { return kDialogsAndList; }

  // Behind a password: the engine asks for it in a dialog of its own over the page. Each
  // page is a place of its own ("realm"), so what the engine keeps of one password
  // doesn't open the next.
  void add_pages() override {
    server_.http().Get(R"(/private-(\d+)/)", [](const httplib::Request& request, httplib::Response& response) {
      if (request.has_header("Authorization")) {
        response.set_content(keys_page("private"), "text/html");
      } else {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"Kleedkamer " + request.matches[1].str() + "\"");
        response.set_content("nee", "text/plain");
      }
    });
  }

  // The user and password the server was given for `path`, as "user:password".
  std::vector<std::string> credentials_given(const std::string& path) const {
    std::vector<std::string> given;
    for (const RecordedRequest& request : server_.requests()) {
      auto header = request.headers.find("Authorization");
      if (request.path != path || header == request.headers.end()) continue;
      const std::string basic = "Basic ";
      if (header->second.rfind(basic, 0) != 0) continue;
      gsize length = 0;
      guchar* decoded = g_base64_decode(header->second.substr(basic.size()).c_str(), &length);
      given.emplace_back(reinterpret_cast<char*>(decoded), length);
      g_free(decoded);
    }
    return given;
  }

  std::set<std::string> visible_windows() const {
    std::istringstream lines(desktop_.xdotool({"search", "--onlyvisible", "--name", "."}));
    std::set<std::string> ids;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty()) ids.insert(line);
    }
    return ids;
  }

  // Presses `open` and waits until a dialog shows: drawn over the page in the window
  // (then the window's keys go to it), or in a window of its own (which then gets
  // them). Nothing else tells when it is up, and a key pressed before that would go
  // to the page.
  bool open_dialog(const std::string& open) {
    const std::set<std::string> before = visible_windows();
    const std::string page = window_picture();
    press(open);
    std::string own_window;
    bool shown = eventually([&] {
      for (const std::string& id : visible_windows()) {
        if (!before.count(id)) own_window = id;
      }
      return !own_window.empty() || window_picture() != page;
    }, 15s);
    if (!shown) {
      ADD_FAILURE() << "no dialog shown\n" << all_reports();
      return false;
    }
    if (!own_window.empty()) desktop_.xdotool({"windowfocus", "--sync", own_window});
    return true;
  }

  void type(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "50"};
    args.insert(args.end(), keys.begin(), keys.end());
    desktop_.xdotool(args);
  }

  // Opens a dialog with `open`, answers it with `keys` and returns the page's report of
  // kind `kind`. None of the keys may reach the page, which reports each key it gets
  // (before F9 comes round).
  std::optional<json> answer(const std::string& open, const std::vector<std::string>& keys,
                             const std::string& kind) {
    if (!window_reaches("/app/")) return std::nullopt;
    const std::size_t before = report_count();
    if (!open_dialog(open)) return std::nullopt;
    type(keys);
    if (!eventually([&] { return !reports(kind, before).empty(); }, 15s)) {
      ADD_FAILURE() << "no answer from the dialog\n" << all_reports();
      return std::nullopt;
    }
    EXPECT_TRUE(window_reaches("/app/")) << all_reports();
    for (const json& down : reports("down", before)) {
      EXPECT_TRUE(down["key"] == open || down["key"] == "F9") << "the page got " << down << "\n"
                                                             << all_reports();
    }
    return reports(kind, before).front();
  }
};

// Return answers an alert (its only button) and says yes to a confirm; Escape answers
// an alert too and says no to a confirm.
TEST_F(EngineUiKeys, ReturnAndEscapeAnswerTheEnginesDialogs) {
  struct Case {
    const char* open;
    const char* key;
    const char* kind;
    json expected;  // the confirm's answer; null for an alert
  };
  const Case cases[] = {
      {"a", "Return", "alerted", nullptr},
      {"a", "Escape", "alerted", nullptr},
      {"c", "Return", "confirmed", true},
      {"c", "Escape", "confirmed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.open) + " then " + c.key);
    std::optional<json> answered = answer(c.open, {c.key}, c.kind);
    ASSERT_TRUE(answered);
    if (!c.expected.is_null()) {
      EXPECT_EQ((*answered)["answer"], c.expected) << all_reports();
    }
  }
}

// What is typed goes into the prompt's field, and Return hands it to the page. (None of
// the letters is one of the page's keys.)
TEST_F(EngineUiKeys, APromptTakesWhatIsTyped) {
  std::optional<json> answered = answer("o", {"D", "r", "i", "e", "s", "Return"}, "prompted");
  ASSERT_TRUE(answered);
  EXPECT_EQ((*answered)["answer"], "Dries") << all_reports();
}

// Space opens the list; Down moves through it without changing the page's choice, and
// Return picks. Had the focus gone back to the page, each Down would have changed the
// choice at once.
TEST_F(EngineUiKeys, ASelectListIsPickedWithArrowsAndReturn) {
  ASSERT_TRUE(press_and_wait("l", "list-focused")) << all_reports();
  const std::size_t before = report_count();
  press("space");
  press("Down");
  press("Down");
  press("Return");
  ASSERT_TRUE(eventually([&] { return !reports("picked", before).empty(); }, 15s)) << all_reports();
  // The page reports keys in order: once F9 has come back, any other change would have
  // been reported before it.
  ASSERT_TRUE(window_reaches("/app/")) << all_reports();
  auto picked = reports("picked", before);
  ASSERT_EQ(picked.size(), 1u) << all_reports();
  EXPECT_EQ(picked[0]["value"], "kers") << all_reports();
}

// Tab still goes round the page: from its last element it comes back to its first.
TEST_F(EngineUiKeys, TabGoesRoundThePage) {
  ASSERT_TRUE(press_and_wait("l", "list-focused")) << all_reports();
  std::optional<json> focus = press_and_wait("Tab", "focus");
  ASSERT_TRUE(focus) << all_reports();
  EXPECT_EQ((*focus)["id"], "last") << all_reports();
  focus = press_and_wait("Tab", "focus");
  ASSERT_TRUE(focus) << all_reports();
  EXPECT_EQ((*focus)["id"], "first") << all_reports();
}

// The engine's sign-in dialog over the page takes what is typed: the user, Tab, the
// password, Return. Tab goes round the dialog instead of leaving it: Shift+Tab from its
// first field comes round to its last button, "Authenticate", which Space presses.
TEST_F(EngineUiKeys, TheSignInDialogTakesTheKeyboardAndTabGoesRoundIt) {
  const std::vector<std::vector<std::string>> ways{
      {"a", "n", "n", "a", "Tab", "g", "e", "h", "e", "i", "m", "Return"},
      {"a", "n", "n", "a", "Tab", "g", "e", "h", "e", "i", "m", "shift+Tab", "shift+Tab", "space"},
  };
  int round = 0;
  for (const std::vector<std::string>& keys : ways) {
    SCOPED_TRACE(keys.back());
    const std::string path = "/private-" + std::to_string(++round) + "/";
    ASSERT_TRUE(window_reaches("/app/")) << all_reports();
    ASSERT_TRUE(open_dialog("u"));
    type(keys);
    ASSERT_TRUE(eventually([&] { return !credentials_given(path).empty(); }, 15s)) << all_reports();
    EXPECT_EQ(credentials_given(path), std::vector<std::string>{"anna:geheim"});
    ASSERT_TRUE(window_reaches(path)) << all_reports();
    press("alt+Left");
  }
}

}  // namespace
}  // namespace velomir::e2e
