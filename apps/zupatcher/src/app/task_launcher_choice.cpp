/*
 * Hands the window a launcher whose tasks run on worker threads.
 */
#include "app/task_launcher_choice.h"

#include "app/workers.h"

namespace zu::app {

std::unique_ptr<TaskLauncher> make_task_launcher() { return std::make_unique<ThreadTaskLauncher>(); }

}  // namespace zu::app
