// The keyboard reaches what the engine shows over the page: its alert, confirm and
// prompt dialogs and the list of a <select>. Keeping Tab inside the page must not take
// the focus away from them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/e2e/harness.hpp"
#include "tests/e2e/keys_fixture.hpp"

namespace velomir::e2e {
namespace {

using nlohmann::json;

// "a", "c" and "o" ask with alert(), confirm() and prompt() and report the answer once
// the dialog is gone; "l" puts the focus on the list, whose every change is reported.
// Two links around it give Tab somewhere to go. Every key the page itself gets is
// reported as "down".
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
});
document.addEventListener('focusin', (event) => report('focus', {id: event.target.id || ''}));
</script>
)HTML";

class EngineUiKeys : public KeysFixture {
 protected:
  std::string page_extra() const override { return kDialogsAndList; }

  // Opens a dialog with `open`, waits until the window shows it over the page, answers
  // it with `keys` and returns the page's report of kind `kind`. None of the keys may
  // reach the page, which reports each key it gets (before F9 comes round).
  std::optional<json> answer(const std::string& open, const std::vector<std::string>& keys,
                             const std::string& kind) {
    if (!window_reaches("/app/")) return std::nullopt;
    const std::string page = window_picture();
    const std::size_t before = report_count();
    press(open);
    if (!eventually([&] { return window_picture() != page; }, 15s)) {
      ADD_FAILURE() << "no dialog over the page\n" << all_reports();
      return std::nullopt;
    }
    std::vector<std::string> press_keys{"key", "--delay", "50"};
    press_keys.insert(press_keys.end(), keys.begin(), keys.end());
    desktop_.xdotool(press_keys);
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
// In a dialog it goes round the dialog (OK, its message, Cancel) instead of leaving it
// for the page, which waits on the answer.
TEST_F(EngineUiKeys, TabGoesRoundThePageAndRoundADialog) {
  ASSERT_TRUE(press_and_wait("l", "list-focused")) << all_reports();
  std::optional<json> focus = press_and_wait("Tab", "focus");
  ASSERT_TRUE(focus) << all_reports();
  EXPECT_EQ((*focus)["id"], "last") << all_reports();
  focus = press_and_wait("Tab", "focus");
  ASSERT_TRUE(focus) << all_reports();
  EXPECT_EQ((*focus)["id"], "first") << all_reports();

  struct Case {
    std::vector<std::string> keys;
    bool answer;
  };
  const Case cases[] = {
      {{"shift+Tab", "Return"}, false},   // OK to Cancel
      {{"Tab", "Tab", "Return"}, false},  // OK, out of the dialog and round to Cancel
      {{"Tab", "Return"}, true},          // on the message, Return is still OK
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.front() + " x" + std::to_string(c.keys.size() - 1));
    std::optional<json> answered = answer("c", c.keys, "confirmed");
    ASSERT_TRUE(answered);
    EXPECT_EQ((*answered)["answer"], c.answer) << all_reports();
  }
}

}  // namespace
}  // namespace velomir::e2e
