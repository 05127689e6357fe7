#include "bench/tls_front.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velomir::bench {

namespace {

// Waits until `socket` can be read or the listener stops; false then.
bool readable(int socket, const LoopbackListener& listener) {
  pollfd ready{socket, POLLIN, 0};
  while (!listener.stopping()) {
    int n = poll(&ready, 1, kListenerPollMs);
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
  return false;
}

}  // namespace

Result<std::unique_ptr<TlsFront>> TlsFront::start(const std::string& certificate_file, const std::string& key_file,
                                                  int target_port) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (!context) return fail("no TLS context");
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate_chain_file(context, certificate_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    SSL_CTX_free(context);
    return fail("the TLS front can't load " + certificate_file + " and its key");
  }
  std::unique_ptr<TlsFront> front(new TlsFront(context, target_port));
  if (!front->listener_->listening()) return fail("the TLS front got no port on 127.0.0.1");
  return front;
}

TlsFront::TlsFront(SSL_CTX* context, int target_port)
    : context_(context), target_port_(target_port),
      listener_(std::make_unique<LoopbackListener>([this](int client) { serve(client); })) {}

TlsFront::~TlsFront() {
  listener_.reset();
  SSL_CTX_free(context_);
}

void TlsFront::serve(int client) {
  SSL* tls = SSL_new(context_);
  if (!tls) return;
  SSL_set_fd(tls, client);
  const int server = SSL_accept(tls) == 1 ? connect_to_loopback(target_port_) : -1;
  char buffer[16384];
  bool open = server >= 0;
  while (open && !listener_->stopping()) {
    // Records already decrypted come first; otherwise wait for either side.
    if (SSL_pending(tls) == 0) {
      pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      int n = poll(ends, 2, kListenerPollMs);
      if (n < 0 && errno != EINTR) break;
      if (n <= 0) continue;
      if (ends[1].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t got = ::recv(server, buffer, sizeof buffer, 0);
        if (got <= 0 || SSL_write(tls, buffer, static_cast<int>(got)) <= 0) break;
      }
      if (!(ends[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    }
    int got = SSL_read(tls, buffer, sizeof buffer);
    if (got > 0) {
      open = send_all(server, std::string_view(buffer, static_cast<std::size_t>(got)));
      continue;
    }
    // A record not complete yet, or a post-handshake message with no data: wait on.
    const int why = SSL_get_error(tls, got);
    open = (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) && readable(client, *listener_);
  }
  if (server >= 0) ::close(server);
  SSL_shutdown(tls);
  SSL_free(tls);
  ERR_clear_error();
}

}  // namespace velomir::bench
