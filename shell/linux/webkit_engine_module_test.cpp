// The program on the WebKitGTK engine without a usable module: the built executable,
// copied to a folder of its own, ends its start with status 101 and a line that names
// the module and the packages.
#include "shell/linux/webkit_engine_module.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velomir::shell::linux_engine {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;
};

// Runs `program` with only the variables in `environment`, standard output and error
// together.
Outcome run(const std::string& program, const std::vector<std::string>& environment, const fs::path& folder) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_ends[1], 1);
    dup2(pipe_ends[1], 2);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) outcome.output.append(buffer, got);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

class MissingModule : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("velomir-module-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "lib/velomir/engines");
    fs::create_directories(root_ / "home");
    fs::copy_file(VELOMIR_BINARY_UNDER_TEST, program());
    fs::permissions(program(), fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string program() const { return (root_ / "bin/velomir").string(); }
  fs::path module() const { return root_ / "lib/velomir/engines/libvelomir-webkit.so"; }

  Outcome start(const std::string& engine, const fs::path& folder, std::vector<std::string> extra = {}) const {
    const std::string home = (root_ / "home").string();
    std::vector<std::string> environment{"VELOMIR_ENGINE=" + engine, "HOME=" + home,          "XDG_RUNTIME_DIR=" + home,
                                         "XDG_CONFIG_HOME=" + home,  "XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home,
                                         "PATH=/nonexistent"};
    environment.insert(environment.end(), extra.begin(), extra.end());
    return run(program(), environment, folder);
  }

  fs::path root_;
};

TEST(EngineModulePath, IsBesideTheExecutablesFolder) {
  EXPECT_EQ(engine_module_path("/usr/bin/velomir", "../lib/velomir/engines"),
            "/usr/lib/velomir/engines/libvelomir-webkit.so");
  EXPECT_EQ(engine_module_path("/work/build/app/velomir", "../lib/velomir/engines"),
            "/work/build/lib/velomir/engines/libvelomir-webkit.so");
}

TEST(EngineModuleLoad, RefusesARelativePath) {
  Result<std::shared_ptr<detail::AppCore>> loaded = load_webkit_engine("lib/velomir/libvelomir-webkit.so");
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message.find("not an absolute path"), std::string::npos) << loaded.error().message;
}

// Absent, not a library, a library without the entry point: each ends the start.
TEST_F(MissingModule, EndsTheStartWithStatus101AndNamesThePackages) {
  struct Case {
    std::string name;
    std::function<void()> put;
    std::string why;
  };
  const std::vector<Case> cases{
      {"absent", [] {}, "cannot open shared object file"},
      {"not a library", [this] { std::ofstream(module()) << "not a library\n"; }, module().string()},
      {"no entry point",
       [this] {
         fs::copy_file(VELOMIR_LIBRARY_WITHOUT_ENTRY, module(), fs::copy_options::overwrite_existing);
       },
       "has no entry point velomir_webkit_engine_app"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove(module());
    test.put();
    Outcome outcome = start("webkit", root_);
    EXPECT_EQ(outcome.status, 101) << outcome.output;
    EXPECT_NE(outcome.output.find("the WebKitGTK engine can't be loaded"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find(test.why), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("libvelomir-webkit.so from the Debian package velomir"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("libwebkitgtk-6.0-4"), std::string::npos) << outcome.output;
  }
}

// A real module where the current folder or the library path would find it is not taken
// for the one beside the executable.
TEST_F(MissingModule, NeitherTheCurrentFolderNorTheLibraryPathIsAsked) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directories(elsewhere / "sub");
  fs::create_directories(elsewhere / "lib/velomir/engines");
  fs::copy_file(VELOMIR_ENGINE_MODULE, elsewhere / "lib/velomir/engines/libvelomir-webkit.so");
  fs::copy_file(VELOMIR_ENGINE_MODULE, elsewhere / "sub/libvelomir-webkit.so");
  Outcome outcome = start("webkit", elsewhere / "sub", {"LD_LIBRARY_PATH=" + (elsewhere / "sub").string()});
  EXPECT_EQ(outcome.status, 101) << outcome.output;
  EXPECT_NE(outcome.output.find(module().string() + ": cannot open shared object file"), std::string::npos)
      << outcome.output;
}

}  // namespace
}  // namespace velomir::shell::linux_engine
