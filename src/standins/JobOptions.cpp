/*
 * Turns the distiller parameters of a settings file into Ghostscript switches. Scanner cuts the
 * text into tokens, jobOptionsToGhostscript pairs each name with the token after it, and switchFor
 * checks that value against the table entry for the name. A pair that passes becomes a switch; an
 * unknown name or a refused value puts the name on the ignored list. Switches are built from the
 * table's keys and checked values, so free text from the file does not get into them.
 */
#include "standins/JobOptions.h"

#include <QFile>

#include <array>
#include <cmath>
#include <optional>

namespace platform::standin {
namespace {

enum class Kind { number, boolean, name };

using Names = std::array<const char*, 5>;

// One accepted parameter, its key without the leading slash. The kind decides which other fields
// count: low and high are inclusive limits for numbers, names lists the values of a name, and
// unused places in it are null.
struct Mapping {
  const char* key;
  Kind kind;
  double low, high;  // numbers
  Names names;       // names allowed
};

constexpr Mapping number(const char* key, double low, double high) { return {key, Kind::number, low, high, {}}; }
constexpr Mapping boolean(const char* key) { return {key, Kind::boolean, 0, 0, {}}; }
constexpr Mapping name(const char* key, Names names) { return {key, Kind::name, 0, 0, names}; }

constexpr Names downsampling{"Bicubic", "Average", "Subsample", nullptr, nullptr};

// pdfwrite takes the distiller parameters under their own names.
constexpr Mapping mappings[] = {
    number("CompatibilityLevel", 1.2, 2.0),
    number("ColorImageResolution", 9, 2400),
    number("GrayImageResolution", 9, 2400),
    number("MonoImageResolution", 9, 4800),
    number("ColorImageDownsampleThreshold", 1, 10),
    number("GrayImageDownsampleThreshold", 1, 10),
    number("MonoImageDownsampleThreshold", 1, 10),
    number("MaxSubsetPct", 1, 100),
    boolean("DownsampleColorImages"),
    boolean("DownsampleGrayImages"),
    boolean("DownsampleMonoImages"),
    boolean("EmbedAllFonts"),
    boolean("SubsetFonts"),
    boolean("CompressPages"),
    boolean("ConvertCMYKImagesToRGB"),
    boolean("AutoFilterColorImages"),
    boolean("AutoFilterGrayImages"),
    boolean("EncodeColorImages"),
    boolean("EncodeGrayImages"),
    boolean("EncodeMonoImages"),
    boolean("PreserveOverprintSettings"),
    boolean("PreserveHalftoneInfo"),
    boolean("DetectBlends"),
    boolean("ASCII85EncodePages"),
    name("AutoRotatePages", {"None", "All", "PageByPage", nullptr, nullptr}),
    name("ColorConversionStrategy", {"LeaveColorUnchanged", "Gray", "RGB", "CMYK", "UseDeviceIndependentColor"}),
    name("ColorImageDownsampleType", downsampling),
    name("GrayImageDownsampleType", downsampling),
    name("MonoImageDownsampleType", downsampling),
    name("ColorImageFilter", {"DCTEncode", "FlateEncode", nullptr, nullptr, nullptr}),
    name("GrayImageFilter", {"DCTEncode", "FlateEncode", nullptr, nullptr, nullptr}),
    name("MonoImageFilter", {"CCITTFaxEncode", "FlateEncode", "RunLengthEncode", nullptr, nullptr}),
    name("CannotEmbedFontPolicy", {"OK", "Warning", "Error", nullptr, nullptr}),
    name("UCRandBGInfo", {"Preserve", "Remove", nullptr, nullptr, nullptr}),
    name("TransferFunctionInfo", {"Preserve", "Remove", "Apply", nullptr, nullptr}),
    name("DefaultRenderingIntent", {"Default", "Perceptual", "Saturation", "RelativeColorimetric", nullptr}),
};

// Matches the exact spelling, case included. The pointer refers to the static table and stays
// valid; null means an unknown key.
const Mapping* mappingOf(const QByteArray& key) {
  for (const Mapping& mapping : mappings) {
    if (key == mapping.key) return &mapping;
  }
  return nullptr;
}

// The tokens of the PostScript the file is written in, as far as the
// parameters need them: names, numbers, booleans; strings, hex strings,
// arrays, procedures and nested dictionaries are skipped as single values.
class Scanner {
 public:
  // Keeps a reference, so the text must outlive the scanner.
  explicit Scanner(const QByteArray& text) : text_(text) {}

  // The next token at the outermost dictionary's level; nullopt at the end.
  // Skipped compound values come back as "?".
  std::optional<QByteArray> next() {
    while (pos_ < text_.size()) {
      const char c = text_.at(pos_);
      if (isSpace(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < text_.size() && text_.at(pos_) != '\n' && text_.at(pos_) != '\r') ++pos_;
      } else if (c == '(') {
        // skipString expects to stand on the opening bracket, whereas skipCompound expects to be
        // past it.
        skipString();
        return QByteArray("?");
      } else if (text_.mid(pos_, 2) == "<<") {
        // The double bracket has to be tested before the single one, or a dictionary would be read
        // as a hex string.
        pos_ += 2;
        if (!inDictionary_) {  // the parameters' own dictionary
          inDictionary_ = true;
          continue;
        }
        skipCompound();
        return QByteArray("?");
      } else if (text_.mid(pos_, 2) == ">>") {
        pos_ += 2;
        // Lets the next "<<" count as an outermost dictionary again, so its contents are returned
        // as tokens rather than skipped.
        inDictionary_ = false;
        return QByteArray(">>");
      } else if (c == '<') {
        while (pos_ < text_.size() && text_.at(pos_) != '>') ++pos_;
        // In an unclosed hex string this steps one past the end, which the loop conditions allow
        // for.
        ++pos_;
        return QByteArray("?");
      } else if (c == '[' || c == '{') {
        ++pos_;
        skipCompound();
        return QByteArray("?");
      } else if (c == ']' || c == '}' || c == ')' || c == '>') {
        // A stray closing bracket is stepped over without a token; leaving the position unchanged
        // would loop forever.
        ++pos_;
      } else {
        const qsizetype start = pos_;
        // The first character is taken untested because the slash of a name is itself a delimiter.
        // That also splits "/AutoRotatePages/None" into two names without a space between them.
        ++pos_;
        while (pos_ < text_.size() && !isSpace(text_.at(pos_)) && !isDelimiter(text_.at(pos_))) ++pos_;
        return text_.mid(start, pos_ - start);
      }
    }
    return std::nullopt;
  }

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
  static bool isDelimiter(char c) { return QByteArrayView("()<>[]{}/%").contains(c); }

  // Round brackets may nest inside a string: "(a(b)c)" counts 1, 2, 1, 0 and ends at the last
  // bracket. An unclosed string runs to the end of the text.
  void skipString() {
    int nesting = 0;
    for (; pos_ < text_.size(); ++pos_) {
      const char c = text_.at(pos_);
      if (c == '\\') {
        // Together with the loop's own step this passes over the escaped character, so "\)" does
        // not close the string.
        ++pos_;
      } else if (c == '(') {
        ++nesting;
      } else if (c == ')' && --nesting == 0) {
        ++pos_;
        return;
      }
    }
  }

  // The rest of an array, procedure or dictionary whose opening bracket was
  // read, with everything nested in it (without recursion: a hostile file
  // may nest deeply).
  void skipCompound() {
    // One counter serves all bracket kinds, without matching them by kind. For "[1 {2} <<3>>]" it
    // goes 1, 2, 1, 2, 1, 0.
    int nesting = 1;
    while (pos_ < text_.size() && nesting > 0) {
      const char c = text_.at(pos_);
      // Strings and comments are passed over before brackets are counted, since a bracket inside
      // them closes nothing.
      if (c == '(') {
        skipString();
        continue;
      }
      if (c == '%') {
        while (pos_ < text_.size() && text_.at(pos_) != '\n' && text_.at(pos_) != '\r') ++pos_;
        continue;
      }
      if (text_.mid(pos_, 2) == "<<") {
        ++nesting;
        pos_ += 2;
        continue;
      }
      if (text_.mid(pos_, 2) == ">>") {
        --nesting;
        pos_ += 2;
        continue;
      }
      if (c == '[' || c == '{') ++nesting;
      if (c == ']' || c == '}') --nesting;
      ++pos_;
    }
  }

  const QByteArray& text_;
  qsizetype pos_ = 0;
  bool inDictionary_ = false;
};

// Gives the switch for a value the mapping accepts, otherwise nullopt. "?" for a skipped compound
// value fails for all three kinds.
std::optional<QString> switchFor(const Mapping& mapping, const QByteArray& value) {
  const QString key = QLatin1String(mapping.key);
  switch (mapping.kind) {
    case Kind::number: {
      bool ok = false;
      const double number = value.toDouble(&ok);
      if (!ok || !std::isfinite(number) || number < mapping.low || number > mapping.high) return std::nullopt;
      // Written by us: the file's spelling of the number never reaches Ghostscript.
      return QStringLiteral("-d%1=%2").arg(key, QString::number(number, 'g', 6));
    }
    case Kind::boolean:
      if (value != "true" && value != "false") return std::nullopt;
      return QStringLiteral("-d%1=%2").arg(key, QLatin1String(value));
    case Kind::name:
      if (!value.startsWith('/')) return std::nullopt;
      for (const char* name : mapping.names) {
        // The null test passes over the unused places. The output takes the table's spelling:
        // "/None" becomes "-dAutoRotatePages=/None".
        if (name && value.mid(1) == name) return QStringLiteral("-d%1=/%2").arg(key, QLatin1String(name));
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

JobOptionsSettings jobOptionsToGhostscript(const QByteArray& bytes) {
  const QByteArray text = bytes.left(maxJobOptionsBytes);
  JobOptionsSettings settings;
  Scanner scanner(text);
  // Only the first dictionary holds the distiller parameters (a second one
  // is setpagedevice's).
  bool inParameters = false;
  while (auto token = scanner.next()) {
    if (*token == ">>") {
      // An end before any name belongs to an empty dictionary, so the search goes on to the next
      // one.
      if (inParameters) break;
      continue;
    }
    // Tokens that are no names, and a slash alone, are passed over while looking for a key.
    if (!token->startsWith('/') || token->size() < 2) continue;
    inParameters = true;
    const QByteArray key = token->mid(1);
    // Read even when the key is unknown; otherwise a value that is itself a name, such as
    // "/Bicubic", would be taken for the next key.
    const auto value = scanner.next();
    // A key cut off by the end of the text lands in neither list.
    if (!value) break;
    const Mapping* mapping = mappingOf(key);
    const std::optional<QString> option = mapping ? switchFor(*mapping, *value) : std::nullopt;
    if (option) {
      settings.switches << *option;
    } else {
      // Cut to 64 bytes so that a very long name cannot swell the list.
      settings.ignored << QString::fromLatin1(key.left(64));
    }
    // Here the key had no value and the scanner has already consumed the dictionary's end. Without
    // this stop the loop would read on into a following dictionary.
    if (*value == ">>") break;
  }
  return settings;
}

JobOptionsSettings readJobOptions(const QString& path) {
  QFile file(path);
  // An unreadable file gives empty settings, the same result as a file without parameters.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return jobOptionsToGhostscript(file.read(maxJobOptionsBytes));
}

}  // namespace platform::standin
