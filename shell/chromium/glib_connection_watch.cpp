#include "shell/chromium/glib_connection_watch.hpp"

namespace velomir::shell::chromium {

namespace {

struct ConnectionSource {
  GSource base;
  DevToolsConnection* connection;
  gpointer incoming;
  gpointer outgoing;
  GIOCondition outgoing_wanted;
};

// The connection closes its descriptors itself when the pipe ends, possibly from other
// code between two iterations; they leave the poll set before the next poll, so a
// number the system hands out again is never watched.
void forget_descriptors(ConnectionSource* source) {
  if (source->incoming) g_source_remove_unix_fd(&source->base, source->incoming);
  if (source->outgoing) g_source_remove_unix_fd(&source->base, source->outgoing);
  source->incoming = nullptr;
  source->outgoing = nullptr;
}

gboolean prepare(GSource* base, gint* timeout) {
  auto* source = reinterpret_cast<ConnectionSource*>(base);
  *timeout = -1;
  if (!source->connection->is_open()) {
    forget_descriptors(source);
    return FALSE;
  }
  // Room to write matters only while commands wait; otherwise the pipe is always ready.
  // Changed only when it changes: GLib wakes the loop on every change, so setting it in
  // each prepare would make the next poll return at once, for ever.
  const GIOCondition wanted =
      source->connection->wants_to_write() ? GIOCondition(G_IO_OUT | G_IO_ERR) : GIOCondition(0);
  if (wanted != source->outgoing_wanted) {
    g_source_modify_unix_fd(base, source->outgoing, wanted);
    source->outgoing_wanted = wanted;
  }
  return FALSE;
}

gboolean check(GSource* base) {
  auto* source = reinterpret_cast<ConnectionSource*>(base);
  if (!source->incoming) return FALSE;
  return g_source_query_unix_fd(base, source->incoming) != 0 || g_source_query_unix_fd(base, source->outgoing) != 0;
}

gboolean dispatch(GSource* base, GSourceFunc, gpointer) {
  auto* source = reinterpret_cast<ConnectionSource*>(base);
  if (!source->incoming) return G_SOURCE_CONTINUE;
  const GIOCondition in = g_source_query_unix_fd(base, source->incoming);
  const GIOCondition out = g_source_query_unix_fd(base, source->outgoing);
  DevToolsConnection& connection = *source->connection;
  if (out != 0 && connection.is_open()) connection.write_ready();
  if (in != 0 && connection.is_open()) connection.read_ready();
  if (!connection.is_open()) forget_descriptors(source);
  return G_SOURCE_CONTINUE;
}

// GLib takes the table by a non-const pointer; nothing ever changes it.
GSourceFuncs connection_source_funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

}  // namespace

GlibConnectionWatch::GlibConnectionWatch(DevToolsConnection& connection, GMainContext* context) {
  source_ = g_source_new(&connection_source_funcs, sizeof(ConnectionSource));
  auto* source = reinterpret_cast<ConnectionSource*>(source_);
  source->connection = &connection;
  source->incoming = nullptr;
  source->outgoing = nullptr;
  source->outgoing_wanted = GIOCondition(0);
  if (connection.is_open()) {
    source->incoming = g_source_add_unix_fd(source_, connection.incoming_fd(),
                                            GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
    source->outgoing = g_source_add_unix_fd(source_, connection.outgoing_fd(), GIOCondition(0));
  }
  g_source_set_name(source_, "velomir DevTools pipe");
  g_source_attach(source_, context);
}

GlibConnectionWatch::~GlibConnectionWatch() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

}  // namespace velomir::shell::chromium
