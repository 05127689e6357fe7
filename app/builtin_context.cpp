#include "app/builtin_context.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "config/acl/app_permissions.hpp"
#include "config/app_config.hpp"
#include "config/builtin_assets.hpp"
#include "icons/app_icon.hpp"
#include "shell/acl/registry.hpp"
#include "shell/shell.hpp"

namespace velomir::app {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kDefaultIconSize = 32;

std::string os_error(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace

Result<shell::Context> build_context(std::string_view builtin_origin) {
  Result<shell::PackageInfo> package = config::package_info();
  if (!package) return package.error();

  shell::Context context;
  context.config = config::configuration();
  context.package_info = std::move(*package);
  // A missing icon leaves the window with the desktop's default; start-up goes on.
  context.default_window_icon = shell::decode_png_icon(icons::app_icon_png(kDefaultIconSize));
  // The table is a process-wide constant; the context only borrows it.
  context.assets = std::shared_ptr<const shell::AssetTable>(&config::builtin_assets(),
                                                            [](const shell::AssetTable*) {});
  context.permissions = std::make_shared<shell::acl::PermissionRegistry>(
      config::permission_catalogue(), config::builtin_grants(), std::string(builtin_origin));
  return context;
}

Result<shell::Context> build_context_on_own_thread(std::string_view builtin_origin) {
  struct Job {
    std::string_view builtin_origin;
    std::optional<Result<shell::Context>> result;
  } job{builtin_origin, std::nullopt};

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        job->result.emplace(build_context(job->builtin_origin));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) return fail("unable to create thread with 8MiB stack: " + os_error(created));
  pthread_join(thread, nullptr);
  if (!job.result || !job.result->ok()) {
    std::string cause = job.result ? ": " + job.result->error().message : std::string();
    return fail("creating the built-in context failed" + cause);
  }
  return std::move(*job.result);
}

}  // namespace velomir::app
