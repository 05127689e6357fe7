/*
 * Checks the download names through tables of input and expected result, and checks long names by
 * their size in bytes, their ending and their UTF-8 validity.
 */
#include "shell/files/download_destination.hpp"

#include <gtest/gtest.h>
#include <glib.h>

namespace velomir::shell::files {
namespace {

TEST(DownloadName, SuggestionsBecomeOneSafeFileName) {
  struct Case {
    std::string suggested;
    std::string expected;
  };
  // In the control character row the literal is split after \x01 because a hex escape takes in
  // every hex digit that follows, and "d" is one.
  const Case cases[] = {
      {"verslag.txt", "verslag.txt"},
      {"Wedstrijdverslag 12-03.pdf", "Wedstrijdverslag 12-03.pdf"},
      {"../../x", "_.._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"map\\bestand.csv", "map_bestand.csv"},
      {".bashrc", "bashrc"},
      {"...", "download"},
      {"", "download"},
      {"   ", "download"},
      {"a\nb\tc\x01" "d\x7f.txt", "abcd.txt"},
      {"bon\xc2\x85.pdf", "bon.pdf"},               // C1 control (NEL)
      {"ongeldig\xff\xfe.txt", "ongeldig.txt"},     // invalid UTF-8
      {"rapport.pdf.", "rapport.pdf"},
      {"invoice.pdf.sh", "invoice.pdf.sh"},          // kept, and never made executable
      {"ëlftal — overzicht.xlsx", "ëlftal — overzicht.xlsx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitize_download_name(c.suggested), c.expected) << "suggested: " << c.suggested;
  }
}

TEST(DownloadName, LongNamesAreCutInTheStemKeepingTheExtension) {
  std::string long_stem(300, 'a');
  std::string name = sanitize_download_name(long_stem + ".pdf");
  // The input is 304 bytes; ".pdf" takes 4 of the 200 allowed, so 196 letters stay.
  EXPECT_EQ(name.size(), kMaxDownloadNameBytes);
  EXPECT_TRUE(name.ends_with("aaa.pdf"));

  // Cut between code points, never inside one.
  std::string emoji;
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x9A\xB4";  // 🚴, four bytes
  std::string cut = sanitize_download_name(emoji + ".txt");
  // An upper bound, since backing up to a character's start can cost up to three more bytes. Here
  // 196 bytes are left for the stem, which is 49 emoji.
  EXPECT_LE(cut.size(), kMaxDownloadNameBytes);
  EXPECT_TRUE(g_utf8_validate(cut.c_str(), static_cast<gssize>(cut.size()), nullptr));
  EXPECT_TRUE(cut.ends_with("\xF0\x9F\x9A\xB4.txt"));

  // A name that is one long "extension" is cut like any other.
  std::string dotted = sanitize_download_name("x." + std::string(300, 'b'));
  // From its dot the tail is 301 bytes, over the 16 allowed for an extension, so the whole name is
  // cut as a stem.
  EXPECT_EQ(dotted.size(), kMaxDownloadNameBytes);
}

TEST(DownloadName, NumberedNamesLikeBrowsersMakeThem) {
  struct Case {
    std::string name;
    int number;
    std::string expected;
  };
  // Without a compound ending the last dot decides: "v1.2.zip" splits into "v1.2" and ".zip", and
  // the number goes between them.
  const Case cases[] = {
      {"verslag.txt", 0, "verslag.txt"},
      {"verslag.txt", 1, "verslag (1).txt"},
      {"verslag.txt", 2, "verslag (2).txt"},
      {"README", 3, "README (3)"},
      {"data.tar.gz", 1, "data (1).tar.gz"},
      {"v1.2.zip", 1, "v1.2 (1).zip"},
      {"download", 12, "download (12)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numbered_download_name(c.name, c.number), c.expected) << c.name << " " << c.number;
  }
}

}  // namespace
}  // namespace velomir::shell::files
