// The regular-expression dialect: the first line is the pattern, the rest
// the text it is matched against.
#include "FuzzSupport.h"

#include "model/flow/AtlRegex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString input = QString::fromUtf8(fuzzsupport::bytes(data, size));
  const qsizetype lineEnd = input.indexOf(QLatin1Char('\n'));
  const QString pattern = lineEnd < 0 ? input : input.left(lineEnd);
  const QString text = lineEnd < 0 ? QString() : input.mid(lineEnd + 1);
  AtlRegex expression(pattern);
  AtlRegex::Match match;
  expression.match(text, &match);
  return 0;
}
