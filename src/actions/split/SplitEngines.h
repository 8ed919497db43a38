// The three engines of the split action behind one interface: the PDF layer
// ("Internal"), Acrobat and the ActivePDF Toolkit (both stand-ins on the
// same layer). An engine object lives for one split, on the action worker.
#pragma once

#include "io/WriteTarget.h"

#include <QString>

#include <memory>

namespace actions {

class SplitEngine {
 public:
  virtual ~SplitEngine() = default;
  // Opens the PDF and counts its pages; false when it cannot be opened.
  virtual bool open(const QString& path, int& pages) = 0;
  // Writes PDF page `page` (1 is the first) alone to `target` (a staged
  // page's reserved file). Throws CWException with the engine's texts.
  virtual void writePage(int page, const io::WriteTarget& target) = 0;
  // Releases the opened PDF.
  virtual void close() = 0;
};

// The engine of the action's `splitter` value; throws CWException with the
// texts of an engine that is unknown or cannot be made.
std::unique_ptr<SplitEngine> makeSplitEngine(int splitter);

}  // namespace actions
