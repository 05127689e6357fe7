// velomir-test-screen-reader: an AT-SPI client that reads a window the way a screen
// reader does and presses one element of its page through AT-SPI's actions.
//
//   velomir-test-screen-reader HEADING ROLE NAME
//     waits for an application of toolkit "Chromium" on the accessibility bus, asks it
//     for its attributes (as Orca does of every object it meets; Chromium takes that
//     request as the sign of assistive technology and builds its web content's tree),
//     then for a web document holding a heading whose text contains HEADING and an
//     element of ROLE ("push button", "link") named NAME, and presses that one.
//   velomir-test-screen-reader --children TOOLKIT ROLE NAME
//     asks the application of TOOLKIT for its attributes the same way, waits for its
//     node of ROLE named NAME and says how many children that node has.
//
// What it found goes to standard output, one "what: value" line each; what it missed,
// with the tree it saw, to standard error and exit status 1. A program of its own
// because libatspi keeps one connection per process, and every test has an
// accessibility bus of its own.
#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;  // only ends a hung run
constexpr int kDeepest = 60;

// One GLib string as a std::string, freed.
std::string taken(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

std::string role_of(AtspiAccessible* node) { return taken(atspi_accessible_get_role_name(node, nullptr)); }
std::string name_of(AtspiAccessible* node) { return taken(atspi_accessible_get_name(node, nullptr)); }

// The text a screen reader speaks for a node: its Text interface's whole content.
std::string text_of(AtspiAccessible* node) {
  AtspiText* text = atspi_accessible_get_text_iface(node);
  if (!text) return "";
  const gint length = atspi_text_get_character_count(text, nullptr);
  std::string out = length > 0 ? taken(atspi_text_get_text(text, 0, length, nullptr)) : "";
  g_object_unref(text);
  return out;
}

// A child held for as long as the walk needs it.
struct Held {
  AtspiAccessible* node = nullptr;
  explicit Held(AtspiAccessible* taken_node) : node(taken_node) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (node) g_object_unref(node);
  }
};

// Calls visit(node, depth) on `root` and its descendants, depth first, until it returns
// true; the node it stopped at comes back with a reference of its own.
template <typename Visit>
AtspiAccessible* find(AtspiAccessible* root, int depth, Visit& visit) {
  if (visit(root, depth)) return static_cast<AtspiAccessible*>(g_object_ref(root));
  if (depth >= kDeepest) return nullptr;
  const gint children = atspi_accessible_get_child_count(root, nullptr);
  for (gint i = 0; i < children; ++i) {
    Held child(atspi_accessible_get_child_at_index(root, i, nullptr));
    if (!child.node) continue;
    if (AtspiAccessible* found = find(child.node, depth + 1, visit)) return found;
  }
  return nullptr;
}

std::string tree_of(AtspiAccessible* root) {
  std::string out;
  auto visit = [&out](AtspiAccessible* node, int depth) {
    const std::string role = role_of(node);
    if (role != "notification") out += std::string(2 * depth, ' ') + role + " '" + name_of(node) + "'\n";
    return false;
  };
  find(root, 0, visit);
  return out;
}

AtspiAccessible* application_of(const std::string& toolkit) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* found = nullptr;
  const gint applications = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < applications && !found; ++i) {
    Held application(atspi_accessible_get_child_at_index(desktop, i, nullptr));
    if (!application.node) continue;
    if (taken(atspi_accessible_get_toolkit_name(application.node, nullptr)) == toolkit) {
      found = static_cast<AtspiAccessible*>(g_object_ref(application.node));
    }
  }
  g_object_unref(desktop);
  return found;
}

bool has_heading(AtspiAccessible* document, const std::string& heading) {
  auto visit = [&heading](AtspiAccessible* node, int) {
    return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_HEADING &&
           text_of(node).find(heading) != std::string::npos;
  };
  Held found(find(document, 0, visit));
  return found.node != nullptr;
}

// The first action of `names` the node has, by its index.
std::optional<gint> action_named(AtspiAction* action, std::initializer_list<const char*> names) {
  const gint count = atspi_action_get_n_actions(action, nullptr);
  for (const char* wanted : names) {
    for (gint i = 0; i < count; ++i) {
      if (taken(atspi_action_get_action_name(action, i, nullptr)) == wanted) return i;
    }
  }
  return std::nullopt;
}

// Until the deadline, between two reads: what the bus said meanwhile is dispatched and
// libatspi's cache of the tree dropped, so the next read asks the application again.
class Reads {
 public:
  bool again(AtspiAccessible* cached) {
    if (std::chrono::steady_clock::now() >= deadline_) return false;
    std::this_thread::sleep_for(50ms);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (cached) atspi_accessible_clear_cache(cached);
    return true;
  }

 private:
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + kDeadline;
};

// The application of `toolkit`, once it is on the bus, asked for its attributes.
AtspiAccessible* wait_for_application(const std::string& toolkit, Reads& reads) {
  AtspiAccessible* application = nullptr;
  while (!(application = application_of(toolkit))) {
    if (!reads.again(nullptr)) {
      std::fprintf(stderr, "no %s application on the accessibility bus\n", toolkit.c_str());
      return nullptr;
    }
  }
  std::printf("application: %d\n", static_cast<int>(atspi_accessible_get_process_id(application, nullptr)));
  if (GHashTable* attributes = atspi_accessible_get_attributes(application, nullptr)) g_hash_table_unref(attributes);
  return application;
}

int press_in_page(const std::string& heading, const std::string& role, const std::string& name) {
  Reads reads;
  Held application(wait_for_application("Chromium", reads));
  if (!application.node) return 1;

  // The page's tree comes once Chromium has built it for the attributes' request.
  AtspiAccessible* document = nullptr;
  auto is_document = [&heading](AtspiAccessible* node, int) {
    return atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_DOCUMENT_WEB && has_heading(node, heading);
  };
  while (!(document = find(application.node, 0, is_document))) {
    if (!reads.again(application.node)) {
      std::fprintf(stderr, "no web document with the heading \"%s\"; the tree:\n%s", heading.c_str(),
                   tree_of(application.node).c_str());
      return 1;
    }
  }
  Held held_document(document);
  std::string address;
  if (AtspiDocument* interface = atspi_accessible_get_document_iface(document)) {
    gchar address_key[] = "URI";  // libatspi takes the key unconst
    address = taken(atspi_document_get_document_attribute_value(interface, address_key, nullptr));
    g_object_unref(interface);
  }
  std::printf("document: %s\naddress: %s\nheading: %s\n", name_of(document).c_str(), address.c_str(), heading.c_str());

  auto is_target = [&role, &name](AtspiAccessible* node, int) {
    return role_of(node) == role && name_of(node) == name;
  };
  Held target(find(document, 0, is_target));
  if (!target.node) {
    std::fprintf(stderr, "no %s \"%s\" in the document; the tree:\n%s", role.c_str(), name.c_str(),
                 tree_of(document).c_str());
    return 1;
  }
  AtspiAction* action = atspi_accessible_get_action_iface(target.node);
  std::optional<gint> press = action ? action_named(action, {"press", "jump", "click", "activate"}) : std::nullopt;
  if (!press) {
    std::fprintf(stderr, "the %s \"%s\" has no press action\n", role.c_str(), name.c_str());
    if (action) g_object_unref(action);
    return 1;
  }
  const std::string press_name = taken(atspi_action_get_action_name(action, *press, nullptr));
  GError* error = nullptr;
  const gboolean done = atspi_action_do_action(action, *press, &error);
  g_object_unref(action);
  if (!done) {
    std::fprintf(stderr, "%s failed: %s\n", press_name.c_str(), error ? error->message : "no answer");
    g_clear_error(&error);
    return 1;
  }
  std::printf("pressed: %s %s\n", role.c_str(), press_name.c_str());
  return 0;
}

int count_children(const std::string& toolkit, const std::string& role, const std::string& name) {
  Reads reads;
  Held application(wait_for_application(toolkit, reads));
  if (!application.node) return 1;
  auto is_node = [&role, &name](AtspiAccessible* node, int) { return role_of(node) == role && name_of(node) == name; };
  AtspiAccessible* node = nullptr;
  while (!(node = find(application.node, 0, is_node))) {
    if (!reads.again(application.node)) {
      std::fprintf(stderr, "no %s \"%s\"; the tree:\n%s", role.c_str(), name.c_str(), tree_of(application.node).c_str());
      return 1;
    }
  }
  Held held_node(node);
  if (GHashTable* attributes = atspi_accessible_get_attributes(node, nullptr)) g_hash_table_unref(attributes);
  std::printf("children: %d\n", static_cast<int>(atspi_accessible_get_child_count(node, nullptr)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool children = argc == 5 && std::string(argv[1]) == "--children";
  if (argc != 4 && !children) {
    std::fprintf(stderr, "usage: %s HEADING ROLE NAME | --children TOOLKIT ROLE NAME\n", argv[0]);
    return 2;
  }
  if (atspi_init() != 0) {
    std::fprintf(stderr, "no accessibility bus\n");
    return 2;
  }
  const int status = children ? count_children(argv[2], argv[3], argv[4]) : press_in_page(argv[1], argv[2], argv[3]);
  std::fflush(stdout);
  atspi_exit();
  return status;
}
