#include "shell/chromium/developer_tools_closer.hpp"

#include "shell/chromium/json_fields.hpp"

namespace velomir::shell::chromium {

bool is_developer_tools_address(const std::string& url) { return url.rfind("devtools://", 0) == 0; }

DeveloperToolsCloser::DeveloperToolsCloser(DevToolsConnection& connection)
    : connection_(connection),
      created_(connection.subscribe("Target.targetCreated",
                                    [this](const nlohmann::json& params) {
                                      close_if_developer_tools(object_field(params, "targetInfo"));
                                    })),
      // A target may get its address after it was announced.
      changed_(connection.subscribe("Target.targetInfoChanged", [this](const nlohmann::json& params) {
        close_if_developer_tools(object_field(params, "targetInfo"));
      })) {
  // Discovery announces the targets that exist already as well as new ones.
  connection_.send("Target.setDiscoverTargets", {{"discover", true}}, [](Result<nlohmann::json>) {});
}

void DeveloperToolsCloser::close_if_developer_tools(const nlohmann::json& target_info) {
  const std::string url = string_field(target_info, "url");
  const std::string target_id = string_field(target_info, "targetId");
  if (target_id.empty() || !is_developer_tools_address(url)) return;
  // Already closing (or gone) is as good as closed.
  connection_.send("Target.closeTarget", {{"targetId", target_id}}, [](Result<nlohmann::json>) {});
}

}  // namespace velomir::shell::chromium
