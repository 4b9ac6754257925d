/*
 * Carries log lines from callers to stderr and to the registered sinks, through one shared state.
 * Write is the single route: it checks the global switch, counts errors and warnings, then prints
 * and fans out under a mutex. The level filters the console alone, so sinks get lower lines too.
 * LogCapture is such a sink, registering itself on construction and leaving on destruction, and
 * its queries scan the lines it has stored.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace sky {

namespace {
struct LogState {
  // Guards sinks and keeps lines in one order; the atomics below are read without it.
  std::mutex mutex;
  std::vector<ILogSink*> sinks;
  std::atomic<bool> enabled{true};
  std::atomic<bool> console{true};
  std::atomic<int> level{static_cast<int>(LogLevel::Info)};
  std::atomic<uint64_t> errors{0};
  std::atomic<uint64_t> warnings{0};
};
LogState& State() {
  // Built on first use, so logging works even from another file's static initialisers.
  static LogState s;
  return s;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
  }
  return "?";
}

// Matches the exact lower-case names; on failure out keeps its value. The loop needs levels
// numbered without gaps, with Off last.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
  for (int i = 0; i <= static_cast<int>(LogLevel::Off); ++i) {
    if (text == LogLevelName(static_cast<LogLevel>(i))) {
      out = static_cast<LogLevel>(i);
      return true;
    }
  }
  return false;
}

namespace Log {

void Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  if (!s.enabled.load(std::memory_order_relaxed)) return;
  if (level == LogLevel::Error) s.errors.fetch_add(1, std::memory_order_relaxed);
  if (level == LogLevel::Warning) s.warnings.fetch_add(1, std::memory_order_relaxed);
  // Held while sinks run, so a sink's Write must not log, add or remove sinks: the mutex is not
  // recursive.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.console.load(std::memory_order_relaxed) && static_cast<int>(level) >= s.level.load()) {
    std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), static_cast<int>(message.size()), message.data());
  }
  for (ILogSink* sink : s.sinks) sink->Write(level, message);
}

void SetEnabled(bool enabled) { State().enabled = enabled; }
bool IsEnabled() { return State().enabled; }
void SetLevel(LogLevel level) { State().level = static_cast<int>(level); }
LogLevel Level() { return static_cast<LogLevel>(State().level.load()); }
void SetConsole(bool on) { State().console = on; }

void AddSink(ILogSink* sink) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // The pointer is not owned, and one added twice gets each line twice.
  State().sinks.push_back(sink);
}

void RemoveSink(ILogSink* sink) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto& v = State().sinks;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}

uint64_t ErrorCount() { return State().errors; }
uint64_t WarningCount() { return State().warnings; }
void ResetCounters() {
  State().errors = 0;
  State().warnings = 0;
}

}  // namespace Log

LogCapture::LogCapture() { Log::AddSink(this); }
LogCapture::~LogCapture() { Log::RemoveSink(this); }

void LogCapture::Write(LogLevel level, std::string_view message) { lines_.push_back({level, std::string(message)}); }

bool LogCapture::Contains(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text.find(text) != std::string::npos; });
}

bool LogCapture::ContainsExact(std::string_view text) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
}

// Counts matching lines, so two hits in one line count once.
int LogCapture::Count(std::string_view text) const {
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text.find(text) != std::string::npos; }));
}

int LogCapture::CountLevel(LogLevel level) const {
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

std::vector<std::string> LogCapture::Texts() const {
  std::vector<std::string> out;
  for (const Line& l : lines_) out.push_back(l.text);
  return out;
}

}  // namespace sky
