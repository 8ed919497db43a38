/*
 * Translates the settings' regular-expression dialect to PCRE2 in one left-to-right pass and runs
 * the result through QRegularExpression. Translator is a recursive descent parser: sequence reads
 * elements up to a closer, element reads one, and groups and negations lead back into them. They
 * share the read position, the count of braces opened and the first error. Only braces become
 * capturing groups, which keeps the dialect's group numbers exactly one below those of PCRE2.
 */
#include "model/flow/AtlRegex.h"

namespace {

// Abbreviations of the dialect; each is one element (a non-capturing group),
// so it never shifts the numbering of the match groups.
QString abbreviation(QChar c) {
  switch (c.unicode()) {
    case 'a': return QStringLiteral("(?:[a-zA-Z0-9])");
    case 'b': return QStringLiteral("(?:[ \\t])");
    case 'c': return QStringLiteral("(?:[a-zA-Z])");
    case 'd': return QStringLiteral("(?:[0-9])");
    case 'h': return QStringLiteral("(?:[0-9a-fA-F])");
    case 'n': return QStringLiteral("(?:\\r|(?:\\r?\\n))");
    case 'q': return QStringLiteral("(?:(?:\"[^\"]*\")|(?:'[^']*'))");
    case 'w': return QStringLiteral("(?:[a-zA-Z]+)");
    case 'z': return QStringLiteral("(?:[0-9]+)");
    default: return {};
  }
}

QString literal(QChar c) {
  return QRegularExpression::escape(QString(c));
}

// Deepest nesting of groups and negations. Each level becomes one group of
// the PCRE2 form (abbreviations add two more), and PCRE2 refuses more than
// 250 by default; the limit also keeps this recursive translator's stack small.
constexpr int maxNesting = 200;

class Translator {
 public:
  explicit Translator(QStringView pattern) : p_(pattern) {}

  std::optional<QString> run(QString* error) {
    QString out;
    // With a null closer, sequence succeeds before the end only at a null character in the
    // pattern; that is reported as unbalanced too.
    if (sequence(out, QChar()) && i_ < p_.size()) fail(QStringLiteral("unbalanced '%1'").arg(p_[i_]));
    if (!error_.isEmpty()) {
      if (error) *error = error_ + QStringLiteral(" at position %1").arg(i_);
      return std::nullopt;
    }
    return out;
  }

 private:
  // Keeps the first reason given, and returns false so that a caller can fail and return in one
  // statement.
  bool fail(const QString& why) {
    if (error_.isEmpty()) error_ = why;
    return false;
  }

  static bool isQuantifier(QChar c) { return c == u'?' || c == u'*' || c == u'+'; }

  // Elements up to `closer` (not consumed) or the end of the pattern.
  bool sequence(QString& out, QChar closer) {
    // Tells whether a quantifier has something to repeat. It is cleared after "|" and after a
    // quantifier, so "a|*" and "a**" are refused.
    bool hasElement = false;
    while (i_ < p_.size()) {
      const QChar c = p_[i_];
      if (c == closer) return true;
      if (c == u')' || c == u'}') return fail(QStringLiteral("unbalanced '%1'").arg(c));
      if (c == u'|') {
        out += c;
        ++i_;
        hasElement = false;
      } else if (isQuantifier(c)) {
        if (!hasElement) return fail(QStringLiteral("'%1' follows nothing").arg(c));
        out += c;
        ++i_;
        // A "?" right after a quantifier belongs to it, so "a+?" is one non-greedy repeat and not
        // two quantifiers.
        if (i_ < p_.size() && p_[i_] == u'?') {  // non-greedy
          out += u'?';
          ++i_;
        }
        hasElement = false;
      } else if (c == u'^') {
        out += u'^';
        ++i_;
      } else if (c == u'$') {
        // PCRE2's own "$" would also match before a final line break; "\z" matches at the very end
        // of the text only.
        out += QLatin1String("\\z");
        ++i_;
      } else {
        if (!element(out)) return false;
        hasElement = true;
      }
    }
    if (!closer.isNull()) return fail(QStringLiteral("missing '%1'").arg(closer));
    return true;
  }

  // Expects the read position on the opening character. sequence stops on the closer without
  // consuming it, so it is skipped here, and both kinds of group end with ")" in the output.
  bool group(QString& out, QChar closer, QLatin1String opener) {
    ++i_;
    out += opener;
    if (!sequence(out, closer)) return false;
    ++i_;
    out += u')';
    return true;
  }

  // One element; groups and negations nest through here.
  bool element(QString& out) {
    if (i_ >= p_.size()) return fail(QStringLiteral("pattern ends early"));
    // The test comes before the increment, so 200 nested groups and the plain element inside them
    // still pass, while a further level is refused.
    if (depth_ > maxNesting) return fail(QStringLiteral("nested deeper than %1 levels").arg(maxNesting));
    ++depth_;
    const bool made = nestedElement(out);
    --depth_;
    return made;
  }

  bool nestedElement(QString& out) {
    const QChar c = p_[i_];
    switch (c.unicode()) {
      case '{':
        // Counted on opening, before the content is read, so outer groups get lower numbers than
        // the groups inside them.
        ++groups_;
        return group(out, u'}', QLatin1String("("));
      case '(':
        return group(out, u')', QLatin1String("(?:"));
      case '[':
        return characterClass(out);
      case '.':
        out += u'.';
        ++i_;
        return true;
      case '\\':
        return escape(out);
      // Negation becomes a lookahead over exactly one element and consumes no text: "!{ab}" gives
      // "(?!(ab))".
      case '!': {
        ++i_;
        QString negated;
        if (!element(negated)) return false;
        out += QLatin1String("(?!") + negated + u')';
        return true;
      }
      // sequence handles these characters itself, so they arrive here only straight after "!".
      case '?': case '*': case '+': case '|': case ')': case '}': case '^': case '$':
        return fail(QStringLiteral("'%1' cannot follow '!'").arg(c));
      default:
        out += literal(c);
        ++i_;
        return true;
    }
  }

  bool escape(QString& out) {
    ++i_;
    if (i_ >= p_.size()) return fail(QStringLiteral("pattern ends with '\\'"));
    const QChar c = p_[i_++];
    if (const QString expansion = abbreviation(c); !expansion.isEmpty()) {
      out += expansion;
    } else if (c >= u'0' && c <= u'9') {
      const int group = c.unicode() - '0';
      if (group >= groups_) return fail(QStringLiteral("back reference to group %1 before it").arg(group));
      // "\0" becomes "\g{1}". The braces keep a following digit apart: "\01" is group 0 and then a
      // literal 1.
      out += QStringLiteral("\\g{%1}").arg(group + 1);
    } else {
      out += literal(c);
    }
    return true;
  }

  bool characterClass(QString& out) {
    ++i_;
    out += u'[';
    if (i_ < p_.size() && p_[i_] == u'^') {
      out += u'^';
      ++i_;
    }
    bool empty = true;
    while (i_ < p_.size() && p_[i_] != u']') {
      // A backslash in a class just takes the next character in its place, without expanding
      // abbreviations, so "[\d]" matches the letter d.
      QChar c = p_[i_++];
      if (c == u'\\') {
        // Leaves with the position at the end, so the check after the loop reports the missing
        // bracket.
        if (i_ >= p_.size()) break;
        c = p_[i_++];
      }
      // The dash in "[a-z]" makes a range; in "[-a]" and "[a-]" it has no character on one side
      // and is escaped below as a literal.
      if (c == u'-' && !empty && i_ < p_.size() && p_[i_] != u']') {
        out += u'-';  // a range
        continue;
      }
      out += (c == u'\\' || c == u']' || c == u'[' || c == u'^' || c == u'-') ? QString(u'\\') + c : QString(c);
      empty = false;
    }
    if (i_ >= p_.size()) return fail(QStringLiteral("missing ']'"));
    if (empty) return fail(QStringLiteral("empty character class"));
    ++i_;
    out += u']';
    return true;
  }

  QStringView p_;
  qsizetype i_ = 0;
  int depth_ = 0;
  int groups_ = 0;
  QString error_;
};

}  // namespace

std::optional<QString> translateAtlRegex(QStringView pattern, QString* error) {
  return Translator(pattern).run(error);
}

bool AtlRegex::compile(QStringView pattern, bool caseSensitive) {
  pattern_ = pattern.toString();
  // The earlier result is dropped first, so after a failed compile the object matches nothing
  // rather than the former pattern.
  valid_ = false;
  error_.clear();
  expression_ = QRegularExpression();
  const std::optional<QString> translated = translateAtlRegex(pattern, &error_);
  if (!translated) return false;
  QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
  if (!caseSensitive) options |= QRegularExpression::CaseInsensitiveOption;
  expression_ = QRegularExpression(*translated, options);
  // A pattern can pass the translator and still be refused by PCRE2, for example a range in the
  // wrong order such as "[z-a]".
  if (!expression_.isValid()) {
    error_ = expression_.errorString();
    return false;
  }
  valid_ = true;
  return true;
}

int AtlRegex::groupCount() const { return valid_ ? expression_.captureCount() : 0; }

bool AtlRegex::match(const QString& text, Match* match) const {
  if (!valid_) return false;
  const QRegularExpressionMatch found = expression_.match(text);
  if (!found.hasMatch()) return false;
  if (match) {
    match->start = found.capturedStart(0);
    match->length = found.capturedLength(0);
    match->groups.clear();
    // PCRE2 group 1 is stored at index 0. A group that took no part adds an empty string, so the
    // numbers of later groups hold.
    for (int g = 1; g <= expression_.captureCount(); ++g) match->groups << found.captured(g);
  }
  return true;
}
