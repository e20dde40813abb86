// Collects the messages one logger target writes while the capture lives.
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zu::test {

class LogCapture {
 public:
  explicit LogCapture(std::string_view target);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    spdlog::level::level_enum level;
    std::string text;
  };
  [[nodiscard]] std::vector<Line> lines() const;
  [[nodiscard]] std::vector<std::string> texts(spdlog::level::level_enum level) const;

 private:
  // base_sink takes mutex_ around each sink_it_ call, so snapshot locks the same mutex to copy the
  // lines while other threads keep logging.
  class Sink final : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<Line> snapshot() {
      const std::lock_guard lock(mutex_);
      return lines_;
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      // Keeps only the raw message; no formatter pattern such as time or level is applied.
      lines_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    // Nothing is buffered, so there is nothing to flush.
    void flush_() override {}

   private:
    std::vector<Line> lines_;
  };

  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<Sink> sink_;
};

}  // namespace zu::test
