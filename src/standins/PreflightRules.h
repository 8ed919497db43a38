// The rules of the preflight stand-in's PDF profiles (*.ppp) and Action
// Lists (*.eal): a small text of our own, one rule a line, "#" starts a
// comment, words separated by blanks:
//
//   maxpages <n> [warning]   more than n pages is an error (or a warning)
//   embeddedfonts [warning]  every font the pages use must be embedded
//   norgb [warning]          no image in an RGB colour space
//   fail <step> <code>       the library answers <code> at <step>: open,
//                            process, stats, report or save
//   sleep <milliseconds>     processing takes this long (progress is
//                            reported and a stop is honoured meanwhile)
//
// The files are outside input: the parser refuses anything else with the
// line it stopped at, and bounds every number.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace platform::standin {

enum class PreflightSeverity { warning, error };
enum class PreflightStep { open, process, stats, report, save };

struct PreflightRules {
  static constexpr qsizetype maxFileSize = 64 * 1024;
  static constexpr std::uint32_t maxSleepMs = 3'600'000;

  struct PageLimit {
    int pages = 0;
    PreflightSeverity severity = PreflightSeverity::error;
  };
  std::vector<PageLimit> pageLimits;
  std::optional<PreflightSeverity> embeddedFonts;
  std::optional<PreflightSeverity> noRgb;
  std::map<PreflightStep, std::uint32_t> failures;  // the first code given for a step
  std::uint32_t sleepMs = 0;

  // Adds the rules of another file (an Action List after the profile).
  void merge(const PreflightRules& other);
};

// The rules of a file's text; nothing and `error` set ("line 3: ...") when
// the text is not a rule file.
std::optional<PreflightRules> parsePreflightRules(const QByteArray& text, QString* error);

}  // namespace platform::standin
