// The task launcher the window runs with: the worker threads.
#pragma once

#include <memory>

#include "app/task_host.h"

namespace zu::app {

std::unique_ptr<TaskLauncher> make_task_launcher();

}  // namespace zu::app
