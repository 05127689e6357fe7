// TLS on 127.0.0.1 in front of a plain HTTP server: each connection's TLS is ended here
// (OpenSSL, the given certificate, no ALPN, so HTTP/1.1 as the server speaks it) and its
// bytes passed to and from the server on a connection of its own. The server's own
// request log keeps saying when each request was answered.
#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "bench/loopback_listener.hpp"

typedef struct ssl_ctx_st SSL_CTX;

namespace velomir::bench {

class TlsFront {
 public:
  // Fails when the certificate or key can't be loaded or no port can be had.
  static Result<std::unique_ptr<TlsFront>> start(const std::string& certificate_file, const std::string& key_file,
                                                 int target_port);
  ~TlsFront();
  TlsFront(const TlsFront&) = delete;
  TlsFront& operator=(const TlsFront&) = delete;

  int port() const { return listener_->port(); }

 private:
  TlsFront(SSL_CTX* context, int target_port);
  void serve(int client);

  SSL_CTX* context_;
  int target_port_;
  std::unique_ptr<LoopbackListener> listener_;  // ends its sessions before the context goes
};

}  // namespace velomir::bench
