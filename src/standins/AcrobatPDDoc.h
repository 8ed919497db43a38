// Stand-in for Acrobat's "AcroExch.PDDoc" automation object: the calls the
// Split action makes, with the results Acrobat gives, done on the PDF layer.
// One object per user thread.
//
// Fault switches: acrobat.create (the object cannot be made), acrobat.open,
// acrobat.delete, acrobat.save (the call reports failure), acrobat.crash (an
// automation error on save).
#pragma once

#include "io/WriteTarget.h"
#include "pdf/PdfDocument.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform::standin {

class AcrobatPDDoc {
 public:
  // The save flags of a full save with garbage collection.
  static constexpr int fullSaveCollectGarbage = 33;

  // Null with `error` set when the automation server cannot make the object.
  static std::unique_ptr<AcrobatPDDoc> create(QString& error, pdf::WarningSink warnings = {});

  // True when opened (Acrobat opens damaged files it can repair).
  bool open(const QString& path);
  void close();
  // Deletes the pages `first` to `last` (zero-based, inclusive); -1 on success.
  int deletePages(int first, int last);
  int numPages() const;
  // Writes the open document with its remaining pages; true when saved.
  bool save(int flags, const io::WriteTarget& target);

 private:
  explicit AcrobatPDDoc(pdf::WarningSink warnings) : warnings_(std::move(warnings)) {}
  pdf::WarningSink warnings_;
  std::optional<pdf::PdfDocument> document_;
  std::vector<int> pages_;  // the pages left (1 is the first of the file)
};

}  // namespace platform::standin
