// The background half of the launcher's self-update: download, verify and
// swap the executable, then report the outcome to the window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/task_event.h"
#include "app/task_host.h"
#include "zu/manifest.h"

namespace zu::app {

PatcherRelease to_patcher_release(const ReleaseInfo& release);

// Runs on the calling thread until done. Byte progress goes out as
// BytesEvent; the end is exactly one SelfUpdateDone, carrying `launcher` (the
// executable to start) or the whole error chain as text, followed by a
// repaint. `config` supplies the HTTP client's settings (its extra CA file);
// `cancelled` answering true ends the download (the launcher closing), which
// leaves the running launcher as it was.
// An exception leaves it: the task runner that runs it turns that into the
// fault report and the completion event.
void run_self_update_worker(const std::string& extra_ca_file, std::string base_url, ReleaseInfo release,
                            std::filesystem::path launcher, EventSender events, RepaintFn repaint,
                            std::function<bool()> cancelled = {});

}  // namespace zu::app
