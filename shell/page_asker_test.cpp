#include "shell/page_asker.hpp"

#include <gtest/gtest.h>

namespace velomir::shell {
namespace {

struct Case {
  const char* what;
  PageAsker asker;
  std::string heading;
  std::string owner;
};

const Case kCases[] = {
    {"the top document", {"https://app.example", "https://app.example/app/", true},
     "app.example meldt", "app.example"},
    {"a frame of another site", {"http://127.0.0.1:8081", "http://127.0.0.1:8081/frame", false},
     "Een ingesloten pagina op 127.0.0.1:8081 meldt", "Een ingesloten pagina op 127.0.0.1:8081"},
    {"a frame of the web app's own origin is still a frame",
     {"https://app.example", "https://app.example/app/part", false},
     "Een ingesloten pagina op app.example meldt", "Een ingesloten pagina op app.example"},
    {"a blank frame is named by the origin it inherited, not by its address",
     {"https://ads.example", "about:blank", false},
     "Een ingesloten pagina op ads.example meldt", "Een ingesloten pagina op ads.example"},
    {"a sandboxed frame by the server it came from",
     {"null", "https://ads.example:8443/box", false},
     "Een ingesloten pagina op ads.example:8443 meldt", "Een ingesloten pagina op ads.example:8443"},
    {"a sandboxed top document likewise", {"null", "https://app.example/print", true},
     "app.example meldt", "app.example"},
    {"a frame of a data: address has no host to name", {"null", "data:text/html,<p>x", false},
     "Een ingesloten pagina meldt", "Een ingesloten pagina"},
    {"nor an opaque top document off the web", {"null", "about:srcdoc", true}, "Deze pagina meldt",
     "Deze pagina"},
    {"a default port is left out", {"https://app.example", "https://app.example:443/", true},
     "app.example meldt", "app.example"},
    {"an IPv6 host keeps its brackets", {"http://[::1]:8080", "http://[::1]:8080/", true},
     "[::1]:8080 meldt", "[::1]:8080"},
    {"the built-in pages", {"velomir://localhost", "velomir://localhost/index.html", true},
     "localhost meldt", "localhost"},
    {"a file address is no server", {"null", "file:///etc/passwd", false}, "Een ingesloten pagina meldt",
     "Een ingesloten pagina"},
};

TEST(PageAsker, NamesTheAskersHostAndWhetherItIsAFrame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dialog_heading(c.asker), c.heading);
    EXPECT_EQ(full_screen_owner(c.asker), c.owner);
  }
}

}  // namespace
}  // namespace velomir::shell
