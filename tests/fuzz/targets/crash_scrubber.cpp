// The crash-report scrubber on a file it streams: the secrets (one a line)
// and the file's bytes, split at "%%". The bytes go through whole and in
// pieces of a size the input sets; both give the same, and no form of a
// secret is left in it (a form with the mask's "*" may be made anew next to
// a mask, so those are not looked for).
#include "FuzzSupport.h"

#include "app/bytes/ByteStages.h"
#include "app/crash/CrashReportScrubber.h"

#include <cstdlib>

namespace {

QByteArray scrubbed(const CrashReportScrubber& scrubber, const QByteArray& text, qsizetype piece) {
  QByteArray out;
  FunctionSink gather([&out](QByteArrayView bytes) {
    out.append(bytes);
    return true;
  });
  const auto stage = scrubber.scrubbing(gather);
  for (qsizetype at = 0; at < text.size(); at += piece) {
    if (!stage->write(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)))) std::abort();
  }
  if (!stage->finish()) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  if (parts.size() < 2) return 0;
  CrashReportScrubber scrubber;
  for (const QByteArray& line : parts[0].split('\n')) scrubber.learnSecret(QString::fromUtf8(line));
  const QByteArray& text = parts[1];
  const QByteArray whole = scrubber.scrub(text);
  if (scrubbed(scrubber, text, 1 + text.size() % 13) != whole) std::abort();
  for (const QByteArray& form : scrubber.forms()) {
    if (!form.contains('*') && whole.contains(form)) std::abort();
  }
  return 0;
}
