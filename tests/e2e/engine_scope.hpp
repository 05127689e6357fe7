// Which end-to-end tests run on which engine. Every test runs on both engines unless the
// table in engine_scope.cpp says it shows only WebKit's UI, or needs a part of the
// Chromium backend that isn't there yet; those are reported as skipped, with the reason.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace velomir::e2e {

enum class TestEngine { webkit, chromium };

// The engine the suite runs velomir on: VELOMIR_TEST_ENGINE (webkit unless it says chromium).
TestEngine test_engine();
// Its name as VELOMIR_ENGINE takes it.
std::string engine_name(TestEngine engine);

// Why the test `suite.name` doesn't run on `engine`; nullopt where it does.
std::optional<std::string> why_not_on(TestEngine engine, const std::string& suite, const std::string& name);

// Marks each test the table keeps off `engine` as skipped before its fixture's SetUp and
// body run, so ctest reports it as skipped rather than passed.
std::unique_ptr<testing::TestEventListener> engine_scope_listener(TestEngine engine);

}  // namespace velomir::e2e
