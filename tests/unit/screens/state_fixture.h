// An application state with recording fakes around it, for the rules the
// window computes from the state.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "unit/app_state/fakes.h"

namespace zu::app::test {

class StateFixture : public ::testing::Test {
 protected:
  StateFixture()
      : state(shipped_launcher_config(".", ".", "."), LauncherSettings{}, window, tasks,
              std::make_shared<StatusSlot>(StatusCode::online)) {}

  FakeWindow window;
  FakeTasks tasks;
  AppState state;
};

}  // namespace zu::app::test
