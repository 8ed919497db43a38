#include "app/bytes/ByteStages.h"
#include "app/crash/CrashReportScrubber.h"
#include "app/bytes/SecretMaskStage.h"
#include "app/bytes/UrlUserInfoStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

const QByteArray M = CrashReportScrubber::mask;

// Writes `text` through a stage in pieces of `piece` bytes (0: whole) and
// gathers what comes out.
template <typename MakeStage>
QByteArray inPieces(const QByteArray& text, qsizetype piece, MakeStage makeStage) {
  QByteArray out;
  FunctionSink gather([&out](QByteArrayView bytes) {
    out.append(bytes);
    return true;
  });
  auto stage = makeStage(gather);
  const qsizetype step = piece > 0 ? piece : std::max<qsizetype>(text.size(), 1);
  for (qsizetype at = 0; at < text.size(); at += step) {
    EXPECT_TRUE(stage->write(QByteArrayView(text).sliced(at, std::min(step, text.size() - at))));
  }
  EXPECT_TRUE(stage->finish());
  return out;
}

// How the scrubber worked before it searched once for all forms: the URL
// user information removed, then one replace per form, longest first
// (forms of one length in the order given).
bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

bool endsUserInfo(char c) {
  return c == '@' || c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
         static_cast<unsigned char>(c) <= ' ';
}

QByteArray referenceWithoutUserInfo(const QByteArray& bytes) {
  QByteArray out;
  qsizetype copied = 0;
  for (qsizetype mark = bytes.indexOf("://"); mark >= 0; mark = bytes.indexOf("://", mark + 3)) {
    qsizetype scheme = mark;
    while (scheme > 0 && isSchemeChar(bytes[scheme - 1])) --scheme;
    if (scheme == mark) continue;
    const qsizetype start = mark + 3;
    qsizetype end = start;
    while (end < bytes.size() && !endsUserInfo(bytes[end])) ++end;
    if (end == start || end >= bytes.size() || bytes[end] != '@') continue;
    out.append(bytes.constData() + copied, start - copied);
    copied = end + 1;
  }
  out.append(bytes.constData() + copied, bytes.size() - copied);
  return out;
}

std::vector<QByteArray> longestFirst(std::vector<QByteArray> forms) {
  std::stable_sort(forms.begin(), forms.end(),
                   [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
  return forms;
}

QByteArray referenceMasked(QByteArray bytes, const std::vector<QByteArray>& forms) {
  for (const QByteArray& form : longestFirst(forms)) bytes.replace(form, M);
  return bytes;
}

QByteArray masked(const QByteArray& text, const std::vector<QByteArray>& forms, qsizetype piece) {
  const auto patterns = std::make_shared<const SecretPatterns>(longestFirst(forms));
  return inPieces(text, piece, [&](ByteStage& next) { return std::make_unique<SecretMaskStage>(patterns, M, next); });
}

QByteArray withoutUserInfo(const QByteArray& text, qsizetype piece) {
  return inPieces(text, piece, [](ByteStage& next) { return std::make_unique<UrlUserInfoStage>(next); });
}

struct ScrubCase {
  const char* name;
  std::vector<const char*> secrets;  // in the order learnt
  QByteArray text;
  QByteArray expected;
};

void PrintTo(const ScrubCase& c, std::ostream* out) { *out << c.name; }

class Scrubbing : public ::testing::TestWithParam<ScrubCase> {};

}  // namespace

// Every case in one write and cut at every size: a secret or a URL across
// the border of two writes is found all the same.
TEST_P(Scrubbing, MasksAsOneReplacePerFormLongestFirstDid) {
  const ScrubCase& c = GetParam();
  CrashReportScrubber scrubber;
  for (const char* secret : c.secrets) scrubber.learnSecret(QString::fromUtf8(secret));
  EXPECT_EQ(scrubber.scrub(c.text), c.expected);
  for (qsizetype piece = 1; piece <= c.text.size(); ++piece) {
    EXPECT_EQ(inPieces(c.text, piece, [&](ByteStage& next) { return scrubber.scrubbing(next); }), c.expected)
        << "in pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CrashReportScrubber, Scrubbing,
    ::testing::Values(
        ScrubCase{"longer_secret_with_a_shorter_as_prefix", {"abcd", "abcdef"}, "xabcdefy abcdz",
                  "x" + M + "y " + M + "z"},
        ScrubCase{"secret_inside_a_longer_one", {"bcde", "abcdefg"}, "abcdefg bcde", M + " " + M},
        ScrubCase{"longer_wins_though_the_shorter_begins_first", {"abcd", "bcdefg"}, "abcdefg", "a" + M},
        ScrubCase{"same_length_overlap_learnt_first_wins", {"abcd", "cdef"}, "abcdef", M + "ef"},
        ScrubCase{"same_length_overlap_other_order", {"cdef", "abcd"}, "abcdef", "ab" + M},
        ScrubCase{"repeated_secret_left_to_right", {"aaaa"}, "aaaaaaaaaa", M + M + "aa"},
        ScrubCase{"self_overlapping_secret", {"abab"}, "ababab", M + "ab"},
        ScrubCase{"adjacent_occurrences", {"abcd"}, "abcdabcd.", M + M + "."},
        ScrubCase{"learnt_first_of_one_length_wins", {"cdefgh", "abcdef", "ghij"}, "abcdefghij", "ab" + M + "ij"},
        ScrubCase{"blocked_longer_lets_shorter_through", {"abcdef", "efghi", "ghij"}, "abcdefghij", M + M},
        ScrubCase{"url_user_information_goes", {}, "get ftp://bob:pw@host/a and x://@y", "get ftp://host/a and x://@y"},
        ScrubCase{"secret_across_removed_user_information", {"b://c"}, "ab://u:p@cd", "a" + M + "d"},
        ScrubCase{"secret_in_text_at_both_ends", {"Pw12"}, "Pw12 mid Pw12", M + " mid " + M},
        ScrubCase{"nothing_learnt_nothing_masked", {}, "Pw12 stays", "Pw12 stays"}),
    [](const ::testing::TestParamInfo<ScrubCase>& test) { return std::string(test.param.name); });

TEST(CrashReportScrubber, MaskingAgreesWithOneReplacePerFormOnRandomTexts) {
  std::mt19937 random(20261215);
  const auto text = [&](int size, const QByteArray& alphabet) {
    QByteArray bytes;
    std::uniform_int_distribution<qsizetype> letter(0, alphabet.size() - 1);
    for (int i = 0; i < size; ++i) bytes += alphabet[letter(random)];
    return bytes;
  };
  for (int round = 0; round < 3000; ++round) {
    // Few letters: secrets overlap, nest and repeat often.
    const QByteArray letters = round % 2 == 0 ? "ab" : "abc";
    std::vector<QByteArray> forms;
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    while (static_cast<int>(forms.size()) < count) {
      const QByteArray form = text(std::uniform_int_distribution<int>(2, 7)(random), letters);
      if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
    const QByteArray input = text(std::uniform_int_distribution<int>(0, 80)(random), letters + '*');
    const qsizetype piece = std::uniform_int_distribution<qsizetype>(0, 9)(random);
    ASSERT_EQ(masked(input, forms, piece), referenceMasked(input, forms))
        << "text " << input.toStdString() << ", " << forms.size() << " forms, first " << forms[0].toStdString();
  }
}

TEST(CrashReportScrubber, UserInformationAgreesWithTheWholeTextSearchOnRandomTexts) {
  std::mt19937 random(1215);
  const QByteArrayList parts = {"://", "ftp", "a", ":", "@", "/", " ", "x:y", "+."};
  for (int round = 0; round < 3000; ++round) {
    QByteArray input;
    const int count = std::uniform_int_distribution<int>(0, 16)(random);
    std::uniform_int_distribution<qsizetype> part(0, parts.size() - 1);
    for (int i = 0; i < count; ++i) input += parts[part(random)];
    const qsizetype piece = std::uniform_int_distribution<qsizetype>(0, 5)(random);
    ASSERT_EQ(withoutUserInfo(input, piece), referenceWithoutUserInfo(input)) << input.toStdString();
  }
}

// Three forms on top of one another at every place of a long run: the run
// is masked whole by one mask, and the memory held stays bounded.
TEST(CrashReportScrubber, ARunOfOverlappingSecretsBeyondTheLimitIsOneMask) {
  const QByteArray run(3 * static_cast<qsizetype>(SecretMaskStage::collapseSpan), 'a');
  const QByteArray text = "before " + run + " after";
  EXPECT_EQ(masked(text, {"aaaa", "aaaaa", "aaaaaa"}, 1 << 16), "before " + M + " after");
}

// Secrets far apart in one write are decided apart, however far.
TEST(CrashReportScrubber, SecretsFarApartAreMaskedApart) {
  const QByteArray between(3 * static_cast<qsizetype>(SecretMaskStage::collapseSpan), '.');
  EXPECT_EQ(masked("aaaa" + between + "aaaa", {"aaaa"}, 0), M + between + M);
}

TEST(CrashReportScrubber, UserInformationBeyondTheLimitPassesAsItIs) {
  const QByteArray long_(UrlUserInfoStage::longestUserInfo + 1, 'u');
  const QByteArray text = "ftp://" + long_ + "@host ftp://bob:pw@host";
  EXPECT_EQ(withoutUserInfo(text, 4096), "ftp://" + long_ + "@host ftp://host");
}

TEST(CrashReportScrubber, LearntUrlPasswordsAndEncodingsAreMasked) {
  CrashReportScrubber scrubber;
  scrubber.learnSettings(R"(<vandrel url="ftp://bob:S3cr%40t@h/" ftppassword="Pl4inPw"/>)");
  const QByteArray text = "S3cr@t " + QByteArray("S3cr@t").toBase64() + " Pl4inPw " + QByteArray("S3cr%40t");
  EXPECT_EQ(scrubber.scrub(text), M + " " + M + " " + M + " " + M);
}

// Whole scrubs, every form of the secrets learnt (encodings included),
// against the removal of user information and one replace per form.
TEST(CrashReportScrubber, ScrubAgreesWithTheFormerScrubOnRandomTexts) {
  std::mt19937 random(77);
  const QByteArrayList parts = {"ab", "ba", "a:b", "://", "@", " ", "YWJh", QByteArray("a\0b", 3), "%61", "+x"};
  for (int round = 0; round < 500; ++round) {
    CrashReportScrubber scrubber;
    std::vector<QByteArray> secrets;
    for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i) {
      QByteArray secret;
      for (int n = std::uniform_int_distribution<int>(4, 7)(random); n > 0; --n) secret += "ab:@"[random() % 4];
      secrets.push_back(secret);
      scrubber.learnSecret(QString::fromLatin1(secret));
    }
    QByteArray input;
    for (int i = std::uniform_int_distribution<int>(0, 24)(random); i > 0; --i) {
      input += random() % 3 == 0 ? secrets[random() % secrets.size()] : parts[random() % parts.size()];
    }
    const qsizetype piece = std::uniform_int_distribution<qsizetype>(0, 6)(random);
    ASSERT_EQ(inPieces(input, piece, [&](ByteStage& next) { return scrubber.scrubbing(next); }),
              referenceMasked(referenceWithoutUserInfo(input), scrubber.forms()))
        << input.toStdString();
  }
}
