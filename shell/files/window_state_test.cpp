// Reading the remembered window state: only a well-formed file counts.
#include "shell/files/window_state.hpp"

#include <gtest/gtest.h>

namespace velomir::shell::files {
namespace {

TEST(WindowStateFile, ReadsWhatItWrites) {
  for (WindowState state : {WindowState{900, 700, false, false}, WindowState{1180, 820, true, false},
                            WindowState{360, 560, false, true}}) {
    std::optional<WindowState> read = parse_window_state(serialize_window_state(state));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, state.width);
    EXPECT_EQ(read->height, state.height);
    EXPECT_EQ(read->maximized, state.maximized);
    EXPECT_EQ(read->full_screen, state.full_screen);
  }
}

TEST(WindowStateFile, DamagedOrHostileFilesAreRejected) {
  const char* cases[] = {
      "",                                               // empty
      "width=900\n",                                    // truncated: no height
      "width=900\nheight=",                             // truncated mid-line
      "width=99999999999999999999\nheight=700\n",       // beyond int
      "width=900000\nheight=700\n",                     // beyond any screen
      "width=-900\nheight=700\n",                       // negative
      "width=0\nheight=700\n",                          // zero
      "width=900px\nheight=700\n",                      // trailing text
      "width= 900\nheight=700\n",                       // space
      "width=0x384\nheight=700\n",                      // hex
      "width=900\nheight=700\nmaximized=yes\n",         // not a flag
      "breedte is negenhonderd\n",                      // text
      "width=900\0\nheight=700\n",                      // binary
  };
  for (const char* text : cases) EXPECT_FALSE(parse_window_state(text)) << text;
  EXPECT_FALSE(parse_window_state(std::string("width=900\nheight=700\n") + std::string(5000, '\n')));
  EXPECT_FALSE(parse_window_state(std::string_view("width=900\0height=700\n", 21)));
}

TEST(WindowStateFile, UnknownKeysAndBlankLinesAreIgnored) {
  std::optional<WindowState> read = parse_window_state("\nx=1\nwidth=900\n\nheight=700\nlayout=wide");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 900);
  EXPECT_EQ(read->height, 700);
  EXPECT_FALSE(read->maximized);
}

}  // namespace
}  // namespace velomir::shell::files
