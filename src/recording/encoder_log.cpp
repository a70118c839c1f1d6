/*
 * Searches the encoder's finished log text for fixed phrases and turns what follows them into
 * numbers or messages. The two number readers share number_at and return nothing when the phrase
 * is missing or no usable number follows, so callers must handle an absent value. steady_of then
 * carries a wall-clock time such as grab_start's over to the steady clock. No state is kept
 * between calls.
 */
#include "recording/encoder_log.h"

#include <charconv>
#include <cmath>

#include "recording/programs.h"

namespace recording {
namespace {

// The digits (and, when asked, one decimal point) that start `s` after any spaces.
std::string_view number_at(std::string_view s, bool with_point) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // Stops at the first character that does not fit: "  300 fps" gives "300", and "1.2.3" with a
  // point allowed gives "1.2". A minus sign gives an empty result.
  size_t n = 0;
  bool point = false;
  while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || (with_point && !point && s[n] == '.'))) {
    point = point || s[n] == '.';
    ++n;
  }
  return s.substr(0, n);
}

}  // namespace

std::optional<double> grab_start(std::string_view log) {
  const size_t input = log.find("Input #0");
  if (input == std::string_view::npos) return std::nullopt;
  // Confines the search to the first input's block, so a "start: " further down is not taken for
  // the grab's. A log without an output section is searched to its end.
  const size_t end = log.find("Output #0", input);
  const std::string_view block = log.substr(input, end == std::string_view::npos ? std::string_view::npos : end - input);
  const size_t at = block.find("start: ");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = number_at(block.substr(at + 7), true);
  double v = 0;
  const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // A start of zero is refused as well, since the value is meant as a time since 1970. A start
  // that is not a number leaves digits empty and ends here too.
  if (ec != std::errc() || digits.empty() || !std::isfinite(v) || v <= 0) return std::nullopt;
  return v;
}

std::optional<uint64_t> frames_written(std::string_view log) {
  // Progress lines repeat with a growing count, so the search runs from the end. A number too
  // large for 64 bits is reported as absent.
  const size_t at = log.rfind("frame=");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view digits = number_at(log.substr(at + 6), false);
  uint64_t v = 0;
  const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || digits.empty()) return std::nullopt;
  return v;
}

bool file_left_unfinished(std::string_view log) {
  return log.find("Error writing trailer of ") != std::string_view::npos ||
         log.find("Error closing file ") != std::string_view::npos;
}

std::string failure_lines(std::string_view log, size_t count) {
  // "rror" matches both "Error" and "error".
  static constexpr std::string_view kMarks[] = {"rror", "No space left", "failed", "Permission denied"};
  const std::vector<std::string_view> lines = text_lines(log);
  std::vector<std::string_view> named;
  for (std::string_view line : lines) {
    for (std::string_view mark : kMarks) {
      size_t at = line.find(mark);
      if (at == std::string_view::npos) continue;
      // A message can follow a progress line on the same line; it starts at its own word.
      if (line.starts_with("frame=")) {
        while (at > 0 && line[at - 1] != ' ') --at;
        // In "frame=  300 speed=1x Error writing", the mark is found inside "Error"; stepping back
        // to the space before it leaves "Error writing".
        line.remove_prefix(at);
      }
      named.push_back(line);
      // One mark is enough, so a line that holds several is listed once.
      break;
    }
  }
  return joined_tail(named.empty() ? lines : named, count);
}

std::chrono::steady_clock::time_point steady_of(double epoch_seconds, std::chrono::steady_clock::time_point steady_now,
                                                std::chrono::system_clock::time_point system_now) {
  // With system_now at 1000.0 s and epoch_seconds at 997.5, ago is 2.5 and the result lies 2.5 s
  // before steady_now. A time still to come gives a negative ago and a later result. Both clocks
  // must be read together, as a gap between the readings shifts the result.
  const double ago = std::chrono::duration<double>(system_now.time_since_epoch()).count() - epoch_seconds;
  return steady_now - std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(ago));
}

}  // namespace recording
