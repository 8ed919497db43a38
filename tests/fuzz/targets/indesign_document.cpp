// A document of the InDesign stand-in of any bytes: read, and when it reads,
// written and read again to the same pages, or refused with its message.
#include "FuzzSupport.h"

#include "standins/InDesignDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::standin;
  try {
    const IdDocumentModel document = readInDesignDocument(fuzzsupport::bytes(data, size));
    for (const IdPage& page : document.pages) {
      for (const IdFrame& frame : page.frames) (void)frame.overflows();
    }
    const IdDocumentModel again = readInDesignDocument(writeInDesignDocument(document));
    if (again.pages.size() != document.pages.size()) std::abort();
  } catch (const DocumentFormatError&) {
  }
  return 0;
}
