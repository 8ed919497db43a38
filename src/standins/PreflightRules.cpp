/*
 * Turns the text of a rule file into a PreflightRules value and folds one such value into another.
 * The parser splits the text into lines and words and hands the words to one function that changes
 * the rules under construction, so the first refused line discards everything gathered so far.
 * Merging works on finished values and follows its own precedence for each kind of rule.
 */
#include "standins/PreflightRules.h"

#include <QList>

#include <algorithm>

namespace platform::standin {
namespace {

constexpr int maxPages = 1'000'000'000;
constexpr std::uint32_t maxCode = 99'999;

// The ten-character cap keeps the value far inside 64 bits, and the digit check turns away forms
// such as "+5" that the conversion alone would accept. Leading zeros count towards the cap.
std::optional<std::uint32_t> number(const QByteArray& word, std::uint32_t limit) {
  if (word.isEmpty() || word.size() > 10) return std::nullopt;
  bool ok = false;
  const qulonglong value = word.toULongLong(&ok, 10);
  if (!ok || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) || value > limit) {
    return std::nullopt;
  }
  return std::uint32_t(value);
}

std::optional<PreflightStep> stepNamed(const QByteArray& word) {
  static const std::pair<const char*, PreflightStep> steps[] = {{"open", PreflightStep::open},
                                                                {"process", PreflightStep::process},
                                                                {"stats", PreflightStep::stats},
                                                                {"report", PreflightStep::report},
                                                                {"save", PreflightStep::save}};
  for (const auto& [name, step] : steps) {
    if (word == name) return step;
  }
  return std::nullopt;
}

// The optional severity word at `index`; nothing when another word stands there.
std::optional<PreflightSeverity> severityAt(const QList<QByteArray>& words, qsizetype index) {
  // A missing word means error, so "maxpages 10" is as strict as "maxpages 10 error". With index
  // 2, "maxpages 10 warning x" has four words and is refused for the extra one.
  if (words.size() <= index) return PreflightSeverity::error;
  if (words.size() > index + 1) return std::nullopt;
  if (words[index] == "warning") return PreflightSeverity::warning;
  if (words[index] == "error") return PreflightSeverity::error;
  return std::nullopt;
}

// Applies one rule line; false when it is not a rule.
bool applyLine(const QList<QByteArray>& words, PreflightRules& rules) {
  // Needs at least one word; the parser skips blank lines before it calls this.
  const QByteArray& keyword = words.front();
  if (keyword == "maxpages" && words.size() >= 2) {
    const auto pages = number(words[1], maxPages);
    const auto severity = severityAt(words, 2);
    if (!pages || !severity) return false;
    rules.pageLimits.push_back({int(*pages), *severity});
    return true;
  }
  if (keyword == "embeddedfonts" || keyword == "norgb") {
    const auto severity = severityAt(words, 1);
    if (!severity) return false;
    (keyword == "norgb" ? rules.noRgb : rules.embeddedFonts) = *severity;
    return true;
  }
  if (keyword == "fail" && words.size() == 3) {
    const auto step = stepNamed(words[1]);
    const auto code = number(words[2], maxCode);
    if (!step || !code || *code == 0) return false;
    // emplace leaves an existing entry alone, so a second code for the same step is accepted but
    // has no effect.
    rules.failures.emplace(*step, *code);
    return true;
  }
  if (keyword == "sleep" && words.size() == 2) {
    const auto ms = number(words[1], PreflightRules::maxSleepMs);
    if (!ms) return false;
    rules.sleepMs = std::max(rules.sleepMs, *ms);
    return true;
  }
  return false;
}

}  // namespace

void PreflightRules::merge(const PreflightRules& other) {
  pageLimits.insert(pageLimits.end(), other.pageLimits.begin(), other.pageLimits.end());
  // An error outweighs a warning for the same check.
  for (auto [mine, theirs] : {std::pair{&embeddedFonts, &other.embeddedFonts}, std::pair{&noRgb, &other.noRgb}}) {
    // The pairs hold pointers, so the assignment reaches this object's own fields. A warning here
    // and an error there gives an error; the reverse leaves the error standing.
    if (*theirs && (!*mine || **theirs == PreflightSeverity::error)) *mine = *theirs;
  }
  // insert skips steps that already have a code, so this object's own codes win over the other's.
  for (const auto& failure : other.failures) failures.insert(failure);
  sleepMs = std::max(sleepMs, other.sleepMs);
}

std::optional<PreflightRules> parsePreflightRules(const QByteArray& text, QString* error) {
  const auto refuse = [error](const QString& why) -> std::optional<PreflightRules> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (text.size() > PreflightRules::maxFileSize) return refuse(QStringLiteral("the file is larger than 64 KiB"));
  if (text.contains('\0')) return refuse(QStringLiteral("the file is not text"));
  PreflightRules rules;
  int lineNumber = 0;
  for (const QByteArray& rawLine : text.split('\n')) {
    ++lineNumber;
    QByteArray line = rawLine;
    if (const qsizetype hash = line.indexOf('#'); hash >= 0) line.truncate(hash);
    // simplified also removes a trailing carriage return, so CRLF files parse alike. A blank or
    // comment-only line splits into one empty word.
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() == 1 && words.front().isEmpty()) continue;
    if (!applyLine(words, rules)) {
      // The file's text is substituted last, so a "%1" inside it is not taken for a placeholder.
      return refuse(QStringLiteral("line %1: not a rule: %2").arg(lineNumber).arg(QString::fromLatin1(line.simplified().left(80))));
    }
  }
  return rules;
}

}  // namespace platform::standin
