// The engine's log: levels, a global on/off switch (the in-game debug toggle turns it off), and sinks.
// Messages are plain text; callers format with fmt::format. Error lines are counted for run summaries.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

enum class LogLevel : int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

const char* LogLevelName(LogLevel level);
// Parses "debug", "info", "warning", "error" or "off"; returns false for anything else.
bool ParseLogLevel(std::string_view text, LogLevel& out);

class ILogSink {
 public:
  virtual ~ILogSink() = default;
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

namespace Log {
void Write(LogLevel level, std::string_view message);
inline void Debug(std::string_view m) { Write(LogLevel::Debug, m); }
inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }

// The global switch: when off, nothing reaches any sink (and nothing is counted).
void SetEnabled(bool enabled);
bool IsEnabled();
// Lines below this level are dropped before they reach the console. Capture sinks see every level.
void SetLevel(LogLevel level);
LogLevel Level();
// Whether the console sink (stderr) is attached. Tests and benchmarks turn it off.
void SetConsole(bool on);

void AddSink(ILogSink* sink);
void RemoveSink(ILogSink* sink);

// Error lines written since the process started (or since ResetCounters).
uint64_t ErrorCount();
uint64_t WarningCount();
void ResetCounters();
}  // namespace Log

// Collects every line written while it lives; tests assert on it.
class LogCapture : public ILogSink {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Write(LogLevel level, std::string_view message) override;
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  bool ContainsExact(std::string_view text) const;
  int Count(std::string_view text) const;
  int CountLevel(LogLevel level) const;
  std::vector<std::string> Texts() const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
};

}  // namespace sky
