#include "app/server_discovery.hpp"

#include "app/server_address.hpp"
#include "app/server_config.hpp"

namespace velomir::app {

Result<ServerOrigins> discover_server(std::string_view base_address,
                                      std::chrono::milliseconds deadline, const ProxyLookup& proxies) {
  Result<std::string> answer = probe_server_config(probe_address(base_address), deadline, proxies);
  if (!answer.ok()) return answer.error();
  return server_origins(base_address, issuer_from_config(*answer));
}

}  // namespace velomir::app
