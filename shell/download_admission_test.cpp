#include "shell/download_admission.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir::shell {
namespace {

constexpr const char* kPage = "https://app.example/app/";
constexpr const char* kOwnBlob = "blob:https://app.example/5d1e0c1a-7a43-4a0b-9d1f-2c0c5bb0e0a1";
constexpr const char* kFrameBlob =
    "blob:https://other.example/0b7d6a55-1d52-4f0e-8c3a-8f2b7d3c9e10";
constexpr const char* kData = "data:text/plain;base64,aGFsbG8=";
constexpr const char* kFile = "file:///home/user/.ssh/id_rsa";

struct Choice {
  const char* address;
  bool in_top_document;
};

struct Case {
  const char* what;
  std::vector<Choice> choices;  // the user's, before the download
  DownloadFacts download;
  bool admitted;
};

// {address, answered, page, referrer}
DownloadFacts facts(std::string address, std::string referrer = "", std::string answered = "",
                    std::string page = kPage) {
  return {std::move(address), std::move(answered), std::move(page), std::move(referrer)};
}

TEST(DownloadAdmission, WhatMayBeginAndWhy) {
  const std::vector<Case> cases = {
      // The web.
      {"clicked web file",
       {{"https://app.example/files/a", true}},
       facts("https://app.example/files/a"),
       true},
      {"clicked web file of another site, in a frame",
       {{"https://cdn.example/a", false}},
       facts("https://cdn.example/a"),
       true},
      {"http is the web too",
       {{"http://app.example/a", true}},
       facts("http://app.example/a", "", "", "http://app.example/"),
       true},
      {"the page's own request, without a click",
       {},
       facts("https://app.example/a", "https://app.example/app/"),
       true},
      {"the page's own request, referrer cut to its origin",
       {},
       facts("https://cdn.example/a", "https://app.example/"),
       true},
      {"another site's request, without a click",
       {},
       facts("https://app.example/a", "https://other.example/x"),
       false},
      {"a request that hides its referrer, without a click",
       {},
       facts("https://app.example/a"),
       false},
      {"a click on another address counts for nothing",
       {{"https://app.example/b", true}},
       facts("https://app.example/a"),
       false},
      {"redirected on the web",
       {{"https://app.example/a", true}},
       facts("https://app.example/a", "", "https://files.example/a.zip"),
       true},
      {"redirected off the web",
       {{"https://app.example/a", true}},
       facts("https://app.example/a", "", "file:///etc/passwd"),
       false},
      {"redirected to data",
       {{"https://app.example/a", true}},
       facts("https://app.example/a", "", kData),
       false},
      {"a page without an origin has no requests of its own",
       {},
       facts("https://app.example/a", "https://app.example/", "", "about:blank"),
       false},
      // Blobs.
      {"the page's own blob, by its script", {}, facts(kOwnBlob), true},
      {"the page's own blob, clicked", {{kOwnBlob, true}}, facts(kOwnBlob), true},
      {"another site's blob, by the page's script", {}, facts(kFrameBlob), false},
      {"a frame's own blob, clicked in the frame", {{kFrameBlob, false}}, facts(kFrameBlob), true},
      {"another site's blob, clicked in the top document",
       {{kFrameBlob, true}},
       facts(kFrameBlob),
       false},
      {"a blob of an opaque origin, clicked",
       {{"blob:null/5d1e0c1a", false}},
       facts("blob:null/5d1e0c1a"),
       false},
      {"a blob of a local file, clicked",
       {{"blob:file:///5d1e0c1a", true}},
       facts("blob:file:///5d1e0c1a"),
       false},
      {"a blob of the built-in pages",
       {},
       facts("blob:velomir://localhost/5d1e0c1a", "", "", "velomir://localhost/"),
       false},
      {"a blob answered by itself", {}, facts(kOwnBlob, "", kOwnBlob), true},
      // Data addresses.
      {"data, clicked in the page", {{kData, true}}, facts(kData), true},
      {"data, clicked in a frame", {{kData, false}}, facts(kData), true},
      {"data, without a click", {}, facts(kData, "https://app.example/app/"), false},
      {"data, after a click on something else",
       {{"https://app.example/a", true}},
       facts(kData),
       false},
      // Everything else: never, whoever asks.
      {"a local file, chosen from the context menu", {{kFile, true}}, facts(kFile), false},
      {"a local file, by the page", {}, facts(kFile, "https://app.example/app/"), false},
      {"a local host-named file",
       {{"file://localhost/etc/passwd", true}},
       facts("file://localhost/etc/passwd"),
       false},
      {"the built-in pages",
       {{"velomir://localhost/index.html", true}},
       facts("velomir://localhost/index.html"),
       false},
      {"the bridge",
       {{"velomir-ipc://localhost/connect", true}},
       facts("velomir-ipc://localhost/connect"),
       false},
      {"ftp", {{"ftp://files.example/a", true}}, facts("ftp://files.example/a"), false},
      {"about", {{"about:blank", true}}, facts("about:blank"), false},
      {"javascript", {{"javascript:alert(1)", true}}, facts("javascript:alert(1)"), false},
      {"an upper-case scheme is the same scheme",
       {{"FILE:///etc/passwd", true}},
       facts("FILE:///etc/passwd"),
       false},
      {"not an address", {{"not an address", true}}, facts("not an address"), false},
      {"nothing", {}, facts(""), false},
  };
  for (const Case& c : cases) {
    DownloadAdmission admission;
    for (const Choice& choice : c.choices)
      admission.remember_choice(choice.address, choice.in_top_document);
    EXPECT_EQ(admission.admit(c.download), c.admitted) << c.what;
  }
}

TEST(DownloadAdmission, OnlyDownloadableAddressesMayEverBegin) {
  struct Address {
    const char* text;
    bool downloadable;
  };
  const std::vector<Address> addresses = {
      {"https://app.example/a", true},
      {"http://127.0.0.1:8080/a", true},
      {"HTTPS://app.example/a", true},
      {kOwnBlob, true},
      {kFrameBlob, true},
      {kData, true},
      {"data:,", true},
      {kFile, false},
      {"file:/etc/passwd", false},
      {"blob:null/x", false},
      {"blob:file:///x", false},
      {"blob:ftp://host/x", false},
      {"velomir://localhost/index.html", false},
      {"ftp://host/a", false},
      {"about:blank", false},
      {"javascript:void(0)", false},
      {"mailto:a@b.example", false},
      {"ws://app.example/", false},
      {"", false},
      {"a relative path", false},
  };
  for (const Address& address : addresses) {
    EXPECT_EQ(DownloadAdmission::may_ever_download(address.text), address.downloadable)
        << address.text;
  }
}

TEST(DownloadAdmission, OneChoiceIsWorthOneDownload) {
  DownloadAdmission admission;
  admission.remember_choice("https://app.example/a", false);
  EXPECT_TRUE(admission.admit(facts("https://app.example/a")));
  EXPECT_FALSE(admission.admit(facts("https://app.example/a")));
  // Two choices of the same address, two downloads.
  admission.remember_choice(kData, true);
  admission.remember_choice(kData, true);
  EXPECT_TRUE(admission.admit(facts(kData)));
  EXPECT_TRUE(admission.admit(facts(kData)));
  EXPECT_FALSE(admission.admit(facts(kData)));
  // A refused download uses up the choice it was refused on.
  admission.remember_choice(kFrameBlob, true);
  EXPECT_FALSE(admission.admit(facts(kFrameBlob)));
  admission.remember_choice(kFrameBlob, false);
  EXPECT_TRUE(admission.admit(facts(kFrameBlob)));
  EXPECT_FALSE(admission.admit(facts(kFrameBlob)));
}

TEST(DownloadAdmission, TheNewestChoiceOfAnAddressCounts) {
  // The same blob chosen first in the top document, then in a frame: the frame's choice
  // is taken first, and the top document's after it.
  DownloadAdmission admission;
  admission.remember_choice(kFrameBlob, true);
  admission.remember_choice(kFrameBlob, false);
  EXPECT_TRUE(admission.admit(facts(kFrameBlob)));
  EXPECT_FALSE(admission.admit(facts(kFrameBlob)));
}

TEST(DownloadAdmission, OnlyTheLatestChoicesAreKept) {
  DownloadAdmission admission;
  admission.remember_choice("https://app.example/oldest", true);
  for (std::size_t i = 1; i < DownloadAdmission::kRememberedChoices; ++i) {
    admission.remember_choice("https://app.example/" + std::to_string(i), true);
  }
  // Choices of addresses that may never be downloaded take no room.
  for (int i = 0; i < 40; ++i) admission.remember_choice(kFile, true);
  admission.remember_choice("https://app.example/newest", true);
  EXPECT_FALSE(admission.admit(facts("https://app.example/oldest")));
  EXPECT_TRUE(admission.admit(facts("https://app.example/1")));
  EXPECT_TRUE(admission.admit(facts("https://app.example/newest")));
  EXPECT_FALSE(admission.admit(facts(kFile)));
}

}  // namespace
}  // namespace velomir::shell
