// Which permission requests are asked, refused or answered from memory, and the file
// that memory lives in.
#include "shell/gtk/permission_store.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::gtk {
namespace {

constexpr char kServer[] = "https://app.example.nl";

TEST(PagePermissionRules, OnlyAdmittedPagesAreAsked) {
  PermissionStore store;
  store.remember(kServer, PermissionKind::camera, true);
  store.remember(kServer, PermissionKind::microphone, false);
  struct Case {
    PermissionKind kind;
    bool builtin, admitted;
    PermissionAction expected;
  };
  const Case cases[] = {
      {PermissionKind::geolocation, false, true, PermissionAction::ask},
      {PermissionKind::camera, false, true, PermissionAction::allow},
      {PermissionKind::microphone, false, true, PermissionAction::deny},
      {PermissionKind::camera_and_microphone, false, true, PermissionAction::ask},
      // Not admitted, or the built-in start page: refused without asking, whatever
      // was remembered.
      {PermissionKind::geolocation, false, false, PermissionAction::deny},
      {PermissionKind::camera, false, false, PermissionAction::deny},
      {PermissionKind::geolocation, true, true, PermissionAction::deny},
      {PermissionKind::clipboard_read, true, false, PermissionAction::deny},
      // Notifications stay with the engine; unknown requests are refused.
      {PermissionKind::notification, false, true, PermissionAction::engine_default},
      {PermissionKind::notification, true, false, PermissionAction::engine_default},
      {PermissionKind::other, false, true, PermissionAction::deny},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_permission(c.kind, kServer, c.builtin, c.admitted, store), c.expected)
        << permission_name(c.kind) << " builtin " << c.builtin << " admitted " << c.admitted;
  }
  // Answers are per origin.
  EXPECT_EQ(decide_permission(PermissionKind::camera, "https://other.example.nl", false, true, store),
            PermissionAction::ask);
}

TEST(PagePermissionRules, TheFileKeepsAnswersAndSkipsDamagedLines) {
  PermissionStore store;
  store.remember(kServer, PermissionKind::geolocation, true);
  store.remember("http://127.0.0.1:8080", PermissionKind::pointer_lock, false);
  PermissionStore read = PermissionStore::parse(store.serialize());
  EXPECT_EQ(read.answer(kServer, PermissionKind::geolocation), std::optional<bool>(true));
  EXPECT_EQ(read.answer("http://127.0.0.1:8080", PermissionKind::pointer_lock), std::optional<bool>(false));
  EXPECT_EQ(read.serialize(), store.serialize());

  PermissionStore damaged = PermissionStore::parse(
      "https://a.example geolocation allow\n"
      "https://b.example geolocation maybe\n"  // not an answer
      "https://c.example teleport allow\n"     // not a kind
      "no-origin camera allow\n"               // not an origin
      "https://d.example camera\n"             // truncated
      "https://e.exa\xffmple camera allow\n"   // not ASCII
      "https://f.example microphone deny");    // last line without a newline
  EXPECT_EQ(damaged.answer("https://a.example", PermissionKind::geolocation), std::optional<bool>(true));
  EXPECT_EQ(damaged.answer("https://f.example", PermissionKind::microphone), std::optional<bool>(false));
  EXPECT_EQ(damaged.serialize(),
            "https://a.example geolocation allow\nhttps://f.example microphone deny\n");
  EXPECT_EQ(PermissionStore::parse("").serialize(), "");
}

TEST(PagePermissionRules, QuestionsNameTheOrigin) {
  EXPECT_EQ(permission_question(PermissionKind::geolocation, kServer),
            "https://app.example.nl wil je locatie gebruiken.");
  EXPECT_EQ(permission_question(PermissionKind::camera_and_microphone, kServer),
            "https://app.example.nl wil je camera en microfoon gebruiken.");
}

}  // namespace
}  // namespace velomir::shell::gtk
