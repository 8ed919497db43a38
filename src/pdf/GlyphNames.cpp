/*
 * Translates between glyph names, single-byte codes and Unicode characters from constant arrays.
 * Codes index the arrays directly, so the position of an entry is its meaning; names and
 * characters go through two hashes that are filled from the arrays on first use and then only
 * read. A name the hashes lack is taken apart instead, first as parts joined by underscores, then
 * as hexadecimal digits behind "uni" or "u". Unknown names and unused codes come back as empty or
 * 0, not as errors.
 */
#include "pdf/GlyphNames.h"

#include <QHash>

#include <array>

namespace pdf {
namespace {

// Names of the printable ASCII characters 32 to 126, in code order.
constexpr std::array<const char*, 95> asciiNames = {
    "space",      "exclam",     "quotedbl",     "numbersign", "dollar",      "percent",    "ampersand", "quotesingle",
    "parenleft",  "parenright", "asterisk",     "plus",       "comma",       "hyphen",     "period",    "slash",
    "zero",       "one",        "two",          "three",      "four",        "five",       "six",       "seven",
    "eight",      "nine",       "colon",        "semicolon",  "less",        "equal",      "greater",   "question",
    "at",         "A",          "B",            "C",          "D",           "E",          "F",         "G",
    "H",          "I",          "J",            "K",          "L",           "M",          "N",         "O",
    "P",          "Q",          "R",            "S",          "T",           "U",          "V",         "W",
    "X",          "Y",          "Z",            "bracketleft", "backslash",  "bracketright", "asciicircum", "underscore",
    "grave",      "a",          "b",            "c",          "d",           "e",          "f",         "g",
    "h",          "i",          "j",            "k",          "l",           "m",          "n",         "o",
    "p",          "q",          "r",            "s",          "t",           "u",          "v",         "w",
    "x",          "y",          "z",            "braceleft",  "bar",         "braceright", "asciitilde"};

// Names of the Latin-1 characters 0xA1 to 0xFF, in code order.
constexpr std::array<const char*, 95> latin1Names = {
    "exclamdown", "cent",       "sterling",     "currency",   "yen",         "brokenbar",  "section",   "dieresis",
    "copyright",  "ordfeminine", "guillemotleft", "logicalnot", "sfthyphen", "registered", "macron",    "degree",
    "plusminus",  "twosuperior", "threesuperior", "acute",    "mu",          "paragraph",  "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown", "Agrave",
    "Aacute",     "Acircumflex", "Atilde",      "Adieresis",  "Aring",       "AE",         "Ccedilla",  "Egrave",
    "Eacute",     "Ecircumflex", "Edieresis",   "Igrave",     "Iacute",      "Icircumflex", "Idieresis", "Eth",
    "Ntilde",     "Ograve",     "Oacute",       "Ocircumflex", "Otilde",     "Odieresis",  "multiply",  "Oslash",
    "Ugrave",     "Uacute",     "Ucircumflex",  "Udieresis",  "Yacute",      "Thorn",      "germandbls", "agrave",
    "aacute",     "acircumflex", "atilde",      "adieresis",  "aring",       "ae",         "ccedilla",  "egrave",
    "eacute",     "ecircumflex", "edieresis",   "igrave",     "iacute",      "icircumflex", "idieresis", "eth",
    "ntilde",     "ograve",     "oacute",       "ocircumflex", "otilde",     "odieresis",  "divide",    "oslash",
    "ugrave",     "uacute",     "ucircumflex",  "udieresis",  "yacute",      "thorn",      "ydieresis"};

// A pair with an empty name and 0 holds the place of an unused code in winAnsiHigh; taking one out
// would shift each code behind it.
struct NamedCharacter {
  const char* name;
  char16_t unicode;
};

// WinAnsiEncoding 0x80 to 0x9F (the Windows-1252 additions).
constexpr std::array<NamedCharacter, 32> winAnsiHigh = {{
    {"Euro", 0x20AC}, {"", 0},  {"quotesinglbase", 0x201A}, {"florin", 0x0192}, {"quotedblbase", 0x201E},
    {"ellipsis", 0x2026}, {"dagger", 0x2020}, {"daggerdbl", 0x2021}, {"circumflex", 0x02C6}, {"perthousand", 0x2030},
    {"Scaron", 0x0160}, {"guilsinglleft", 0x2039}, {"OE", 0x0152}, {"", 0}, {"Zcaron", 0x017D}, {"", 0},
    {"", 0}, {"quoteleft", 0x2018}, {"quoteright", 0x2019}, {"quotedblleft", 0x201C}, {"quotedblright", 0x201D},
    {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014}, {"tilde", 0x02DC}, {"trademark", 0x2122},
    {"scaron", 0x0161}, {"guilsinglright", 0x203A}, {"oe", 0x0153}, {"", 0}, {"zcaron", 0x017E}, {"Ydieresis", 0x0178},
}};

// MacRomanEncoding 0x80 to 0xFF as the format defines it (the Mac's
// mathematical symbols and the Apple logo are not part of it).
constexpr std::array<const char*, 128> macRomanHigh = {{
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute",
    "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave",
    "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute",
    "ograve", "ocircumflex", "odieresis", "otilde", "uacute", "ugrave", "ucircumflex", "udieresis",
    "dagger", "degree", "cent", "sterling", "section", "bullet", "paragraph", "germandbls",
    "registered", "copyright", "trademark", "acute", "dieresis", "", "AE", "Oslash",
    "", "plusminus", "", "", "yen", "mu", "", "",
    "", "", "", "ordfeminine", "ordmasculine", "", "ae", "oslash",
    "questiondown", "exclamdown", "logicalnot", "", "florin", "", "", "guillemotleft",
    "guillemotright", "ellipsis", "space", "Agrave", "Atilde", "Otilde", "OE", "oe",
    "endash", "emdash", "quotedblleft", "quotedblright", "quoteleft", "quoteright", "divide", "",
    "ydieresis", "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright", "fi", "fl",
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute",
    "Edieresis", "Egrave", "Iacute", "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex",
    "", "Ograve", "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde",
    "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",
}};

// Further names of text fonts (ligatures, accents of the standard encoding,
// Central European letters, Greek capitals the code pages carry).
constexpr std::array<NamedCharacter, 56> otherNames = {{
    {"fi", 0xFB01},        {"fl", 0xFB02},     {"ff", 0xFB00},       {"ffi", 0xFB03},      {"ffl", 0xFB04},
    {"dotlessi", 0x0131},  {"Lslash", 0x0141}, {"lslash", 0x0142},   {"fraction", 0x2044}, {"breve", 0x02D8},
    {"dotaccent", 0x02D9}, {"ring", 0x02DA},   {"hungarumlaut", 0x02DD}, {"ogonek", 0x02DB}, {"caron", 0x02C7},
    {"minus", 0x2212},     {"nbspace", 0x00A0}, {"quoteright", 0x2019}, {"Aogonek", 0x0104}, {"aogonek", 0x0105},
    {"Cacute", 0x0106},    {"cacute", 0x0107}, {"Ccaron", 0x010C},   {"ccaron", 0x010D},   {"Dcaron", 0x010E},
    {"dcaron", 0x010F},    {"Eogonek", 0x0118}, {"eogonek", 0x0119}, {"Ecaron", 0x011A},   {"ecaron", 0x011B},
    {"Nacute", 0x0143},    {"nacute", 0x0144}, {"Ncaron", 0x0147},   {"ncaron", 0x0148},   {"Rcaron", 0x0158},
    {"rcaron", 0x0159},    {"Sacute", 0x015A}, {"sacute", 0x015B},   {"Tcaron", 0x0164},   {"tcaron", 0x0165},
    {"Uring", 0x016E},     {"uring", 0x016F},  {"Zacute", 0x0179},   {"zacute", 0x017A},   {"Zdotaccent", 0x017B},
    {"zdotaccent", 0x017C}, {"Alpha", 0x0391}, {"Beta", 0x0392},     {"Gamma", 0x0393},    {"Delta", 0x2206},
    {"Omega", 0x2126},     {"alpha", 0x03B1},  {"beta", 0x03B2},     {"pi", 0x03C0},       {"mu", 0x00B5},
    {"Euro", 0x20AC},
}};

// Two lookups filled from the same arrays. A name that occurs twice keeps the value added last,
// while a character keeps the name added first, so the order of the loops decides when arrays
// disagree. Repeated names such as quoteright, mu and Euro have the same value in each place.
struct Tables {
  QHash<QByteArray, char16_t> byName;
  QHash<char16_t, QByteArray> byUnicode;
  Tables() {
    auto add = [this](const char* name, char16_t u) {
      // Unused codes have empty names; entered, they would make the empty name known and give
      // character 0 an empty name.
      if (*name == '\0') return;
      byName.insert(QByteArray(name), u);
      // insert() replaces an existing entry, so the test is what lets the first name stand.
      if (!byUnicode.contains(u)) byUnicode.insert(u, QByteArray(name));
    };
    // The index gives the character: entry 33 is "A", 32 + 33 = 65. An entry added or dropped in
    // the middle would shift the rest.
    for (std::size_t i = 0; i < asciiNames.size(); ++i) add(asciiNames[i], char16_t(32 + i));
    // Likewise from 0xA1: entry 31 is "Agrave", 0xA1 + 31 = 0xC0.
    for (std::size_t i = 0; i < latin1Names.size(); ++i) add(latin1Names[i], char16_t(0xA1 + i));
    for (const auto& c : winAnsiHigh) add(c.name, c.unicode);
    // macRomanHigh carries no characters and is not added. Its names resolve because the arrays
    // added here hold them, "dotlessi" and "caron" through otherNames; a name new to that table
    // needs an entry here too.
    for (const auto& c : otherNames) add(c.name, c.unicode);
  }
};

const Tables& tables() {
  // Built at the first call; the language makes the initialisation of a local static happen once
  // even when several threads arrive together.
  static const Tables instance;  // immutable once built
  return instance;
}

// Checked before toUInt(), which would also take text that is not purely digits, such as a "0x"
// prefix. Empty text is not a number.
bool isHex(const QByteArray& text) {
  for (const char c : text) {
    // isxdigit() is undefined for negative values, which a plain char from 0x80 up can be.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return !text.isEmpty();
}

// Empty for 0, for the surrogate range and above 0x10FFFF, none of which is a character of text. A
// code above 0xFFFF becomes two QChars, so the length of the result is not always 1.
QString fromCodePoint(uint code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  const char32_t c = char32_t(code);
  return QString::fromUcs4(&c, 1);
}

}  // namespace

// Tries the forms from the most to the least specific: a known name, a joined name, "uni" with
// groups of four digits, "u" with four to six digits. Case counts, as "Eacute" and "eacute" are
// different characters.
QString unicodeOfGlyphName(const QByteArray& fullName) {
  // "a.sc", "f_i.alt": the part before the first period names the character.
  const qsizetype dot = fullName.indexOf('.');
  // A period in first place is no suffix: ".notdef" stays whole, matches no form and gives empty
  // text, where cutting at 0 would leave no name at all.
  const QByteArray name = dot > 0 ? fullName.left(dot) : fullName;
  if (name.isEmpty()) return {};
  const auto& t = tables();
  if (const auto it = t.byName.constFind(name); it != t.byName.cend()) return QString(QChar(it.value()));
  if (name.contains('_')) {
    QString text;
    for (const QByteArray& part : name.split('_')) {
      // Parts hold no underscore, so the recursion goes one level deep. "f_f_i" gives "ffi" as
      // three letters.
      const QString one = unicodeOfGlyphName(part);
      // One unknown part voids the whole name, so no partial text is returned; "f_" fails this way
      // through its empty second part.
      if (one.isEmpty()) return {};
      text += one;
    }
    return text;
  }
  // The length has to be 3 plus a multiple of 4: "uni00410042" has 11 characters and gives "AB",
  // while "uni004" is refused.
  if (name.startsWith("uni") && name.size() >= 7 && (name.size() - 3) % 4 == 0 && isHex(name.mid(3))) {
    QString text;
    // A group that fromCodePoint() refuses adds nothing and the others stay, unlike an unknown
    // part above. A surrogate pair written as two groups therefore gives no text.
    for (qsizetype i = 3; i < name.size(); i += 4) text += fromCodePoint(name.mid(i, 4).toUInt(nullptr, 16));
    return text;
  }
  // The "n" of a "uni" name is no hexadecimal digit, so a name refused above cannot slip in here.
  // "u1F600" is read as one code point, not in groups of four.
  if (name.startsWith('u') && name.size() >= 5 && name.size() <= 7 && isHex(name.mid(1))) {
    return fromCodePoint(name.mid(1).toUInt(nullptr, 16));
  }
  return {};
}

// Codes 0x7F, 0x81, 0x8D, 0x8F, 0x90 and 0x9D give an empty name, as do codes below 32 or above
// 255.
QByteArray winAnsiGlyphName(int code) {
  if (code >= 32 && code <= 126) return asciiNames[std::size_t(code - 32)];
  if (code >= 0x80 && code <= 0x9F) return winAnsiHigh[std::size_t(code - 0x80)].name;
  // These two have to come before the Latin-1 range: 0xA0 lies one below the first entry of
  // latin1Names, and 0xAD would be found there as "sfthyphen".
  if (code == 0xA0) return "space";
  if (code == 0xAD) return "hyphen";
  if (code >= 0xA1 && code <= 0xFF) return latin1Names[std::size_t(code - 0xA1)];
  return {};
}

// Only the upper half has a table of its own; 32 to 126 are the same in both encodings. 0xCA is a
// second code for "space".
QByteArray macRomanGlyphName(int code) {
  if (code >= 0x80 && code <= 0xFF) return macRomanHigh[std::size_t(code - 0x80)];
  return code >= 32 && code <= 126 ? winAnsiGlyphName(code) : QByteArray();
}

// Not the same as looking up winAnsiGlyphName(): 0xAD gives U+00AD here, while its glyph name
// "hyphen" leads to U+002D. Outside 0x80 to 0x9F the code is the character itself; 0x80 gives
// U+20AC through the table.
char16_t winAnsiUnicode(int code) {
  if (code >= 32 && code <= 126) return char16_t(code);
  if (code >= 0x80 && code <= 0x9F) return winAnsiHigh[std::size_t(code - 0x80)].unicode;
  if (code >= 0xA0 && code <= 0xFF) return char16_t(code);
  return 0;
}

QByteArray glyphNameOfUnicode(char16_t u) {
  const auto& t = tables();
  if (const auto it = t.byUnicode.constFind(u); it != t.byUnicode.cend()) return it.value();
  // Padded to four digits because unicodeOfGlyphName() reads groups of four: U+0416 becomes
  // "uni0416", which it turns back into the same character.
  return QByteArray("uni") + QByteArray::number(uint(u), 16).toUpper().rightJustified(4, '0');
}

}  // namespace pdf
