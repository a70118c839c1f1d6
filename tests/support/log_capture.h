/*
 * Swaps spdlog's default logger for one that writes to memory and puts the former one back on
 * destruction. Code that holds its own logger is not captured.
 */
#pragma once
// Collects what the program logs while a test runs.
#include <memory>
#include <string>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

class LogCapture {
 public:
  // Keeps the newest 4096 messages; older ones drop out of lines() and the counts.
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
    previous_ = spdlog::default_logger();
    auto logger = std::make_shared<spdlog::logger>("capture", sink_);
    logger->set_level(spdlog::level::trace);
    // Level, then text: a warning "disk full" reads "warning disk full".
    logger->set_pattern("%l %v");
    spdlog::set_default_logger(logger);
  }
  ~LogCapture() { spdlog::set_default_logger(previous_); }

  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  size_t count_containing(const std::string& needle) const {
    size_t n = 0;
    for (const auto& l : lines()) if (l.find(needle) != std::string::npos) ++n;
    return n;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> previous_;
};
