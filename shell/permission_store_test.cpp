// The file that remembered answers to pages' permission requests live in, and the
// questions that lead to them.
#include "shell/permission_store.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

constexpr char kServer[] = "https://app.example.nl";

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
}  // namespace velomir::shell
