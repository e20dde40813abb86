/*
 * Hooks a collecting sink into the named logger for the capture's lifetime; lines() copies what
 * was collected and texts() filters it by exact level.
 */
#include "support/log_capture.h"

#include <algorithm>

#include "zu/log.h"

namespace zu::test {

LogCapture::LogCapture(std::string_view target) : logger_(log::get(target)), sink_(std::make_shared<Sink>()) {
  logger_->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
  auto& sinks = logger_->sinks();
  // Removes only this capture's sink, leaving any others attached.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<LogCapture::Line> LogCapture::lines() const { return sink_->snapshot(); }

std::vector<std::string> LogCapture::texts(spdlog::level::level_enum level) const {
  std::vector<std::string> out;
  for (const auto& line : lines()) {
    if (line.level == level) out.push_back(line.text);
  }
  return out;
}

}  // namespace zu::test
