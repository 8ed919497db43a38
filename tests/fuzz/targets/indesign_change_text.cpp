// A text of a change request as the InDesign text changes read it: its
// character tokens turned back into characters and, as a cell address,
// split into its table and cell steps or refused.
#include "FuzzSupport.h"

#include "indesign/TextFrameChanges.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
  // Each token becomes one character: the text never grows.
  if (indesign::decodeCharacterTokens(text).size() > text.size()) std::abort();
  if (const auto steps = indesign::parseCellAddress(text)) {
    if (steps->empty() || steps->front().kind != 't' || steps->back().kind != 'c') std::abort();
    for (const indesign::CellAddressStep& step : *steps) {
      if (step.number < 1) std::abort();
    }
  }
  return 0;
}
