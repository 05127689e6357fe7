#include "shell/gtk/ipc_body_reader.hpp"

#include <algorithm>
#include <memory>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/ipc.hpp"

namespace velomir::shell::gtk {

namespace {

constexpr gsize kChunkBytes = 64 * 1024;

struct Reading {
  GInputStream* stream;
  ipc::BodyBuffer buffer;
  BodyDone done;

  ~Reading() { g_object_unref(stream); }

  // One byte past the limit is enough to know the body is too large.
  gsize next_chunk() const {
    return std::min(kChunkBytes, ipc::kMaxBodyBytes + 1 - buffer.text().size());
  }
};

void read_next(std::unique_ptr<Reading> reading);

void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
  GError* raw_error = nullptr;
  GBytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error));
  GErrorPtr error(raw_error);
  if (!bytes) {
    reading->done(fail(std::string("the call's body could not be read: ") +
                       (error ? error->message : "no data")));
    return;
  }
  gsize size = 0;
  const char* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  Result<void> appended = reading->buffer.append(std::string_view(data_bytes ? data_bytes : "", size));
  if (!appended) {
    reading->done(appended.error());
    return;
  }
  if (size == 0) {
    reading->done(std::string(reading->buffer.text()));
    return;
  }
  read_next(std::move(reading));
}

void read_next(std::unique_ptr<Reading> reading) {
  GInputStream* stream = reading->stream;
  gsize count = reading->next_chunk();
  // The engine's body stream is pollable when it holds only bytes, and is then read on
  // this main context a chunk at a time; a body with files is read on a GIO worker thread.
  g_input_stream_read_bytes_async(stream, count, G_PRIORITY_DEFAULT, nullptr, on_chunk,
                                  reading.release());
}

}  // namespace

void read_call_body(GInputStream* stream, BodyDone done) {
  if (!stream) {
    done(std::string());
    return;
  }
  read_next(std::unique_ptr<Reading>(new Reading{stream, {}, std::move(done)}));
}

}  // namespace velomir::shell::gtk
