// The renderer choice gives way to whatever the user set in the environment, and on a
// machine without a GPU render node it is GTK's GL renderer with WebKit compositing off.
#include "shell/gtk/core/renderer.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace velomir::shell::gtk {
namespace {

constexpr const char* kVariables[] = {"GSK_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE",
                                      "WEBKIT_FORCE_COMPOSITING_MODE"};

class RendererEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) g_unsetenv(name);
  }
  void TearDown() override { SetUp(); }
};

TEST_F(RendererEnvironment, ChoiceWithoutGpuIsCairoWithoutCompositing) {
  RendererChoice choice = renderer_choice();
  if (has_gpu_render_node()) {
    EXPECT_EQ(choice.gsk_renderer, nullptr);
    EXPECT_TRUE(choice.web_view_acceleration);
  } else {
    ASSERT_NE(choice.gsk_renderer, nullptr);
    EXPECT_STREQ(choice.gsk_renderer, "cairo");
    EXPECT_FALSE(choice.web_view_acceleration);
  }
  EXPECT_EQ(web_view_acceleration(), std::optional<bool>(choice.web_view_acceleration));
}

TEST_F(RendererEnvironment, ChooseRendererSetsTheChoiceOnlyWhenUnset) {
  choose_renderer();
  const char* chosen = renderer_choice().gsk_renderer;
  EXPECT_STREQ(g_getenv("GSK_RENDERER"), chosen);

  for (const char* users : {"cairo", "ngl", "vulkan"}) {
    g_setenv("GSK_RENDERER", users, TRUE);
    choose_renderer();
    EXPECT_STREQ(g_getenv("GSK_RENDERER"), users);
  }
}

TEST_F(RendererEnvironment, WebKitCompositingVariablesLeaveThePolicyToTheEngine) {
  for (const char* name : {"WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE"}) {
    SCOPED_TRACE(name);
    g_setenv(name, "1", TRUE);
    EXPECT_EQ(web_view_acceleration(), std::nullopt);
    g_unsetenv(name);
  }
}

}  // namespace
}  // namespace velomir::shell::gtk
