// The regular-expression dialect of the settings (filename templates, prefix
// and distribution lists, alerts, mail rules, the regex test), translated onto
// PCRE2 through QRegularExpression. Braces {} are the match groups, numbered
// from 0 by their opening brace; parentheses only group; "!" negates the next
// element; \d, \a, \b, \c, \h, \n, \q, \w, \z are abbreviations. The full
// syntax is in docs/regex-dialect.md.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The PCRE2 form of a pattern of the dialect; nothing (and the reason in
// `error`) when the pattern is not well-formed.
std::optional<QString> translateAtlRegex(QStringView pattern, QString* error = nullptr);

class AtlRegex {
 public:
  struct Match {
    // The text of each match group, by its number in the dialect (from 0).
    QStringList groups;
    qsizetype start = 0;
    qsizetype length = 0;
  };

  AtlRegex() = default;
  // Compiles at once; see compile().
  explicit AtlRegex(QStringView pattern, bool caseSensitive = false) { compile(pattern, caseSensitive); }

  // False when the pattern does not compile; such an expression matches nothing.
  bool compile(QStringView pattern, bool caseSensitive = false);
  bool isValid() const { return valid_; }
  const QString& errorString() const { return error_; }
  const QString& pattern() const { return pattern_; }
  // Number of match groups (braces) of the pattern.
  int groupCount() const;

  // Searches `text` for the first match (from its start only when the
  // pattern begins with "^"), filling `match` when given.
  bool match(const QString& text, Match* match = nullptr) const;

 private:
  QString pattern_;
  QRegularExpression expression_;
  bool valid_ = false;
  QString error_;
};
