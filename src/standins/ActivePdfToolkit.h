// Stand-in for the ActivePDF Toolkit object: the calls the Split action
// makes, with the toolkit's results, done on the PDF layer. One object per
// user thread.
//
// Fault switches: activepdf.load (the toolkit cannot be loaded),
// activepdf.crash (a COM error while merging).
#pragma once

#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"

#include <QString>

#include <list>
#include <memory>
#include <optional>

#include <sys/stat.h>

namespace platform::standin {

class ActivePdfToolkit {
 public:
  // Null when the toolkit cannot be loaded.
  static std::unique_ptr<ActivePdfToolkit> load(pdf::WarningSink warnings = {});

  // 0 on success, negative when the file cannot be opened.
  int openInputFile(const QString& path);
  // Pages of the file `name`; an empty name means the open input file.
  int numberOfPages(const QString& name = {});
  void closeInputFile();
  // 0 on success.
  int openOutputFile(const io::WriteTarget& target);
  // Appends pages `first` to `last` (1 is the first) of `file` to the output;
  // 0 on success. Throws AutomationError for the toolkit's COM errors.
  int mergeFile(const QString& file, int first, int last);
  // Writes the output file; throws AutomationError when it cannot.
  void closeOutputFile();

 private:
  explicit ActivePdfToolkit(pdf::WarningSink warnings) : warnings_(std::move(warnings)) {}
  // A file merged from, as it was when it was read.
  struct Source {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::shared_ptr<const pdf::PdfDocument> document;
    bool sameFileAs(const Source& other) const;
  };
  // The document of `file`: the last one opened or merged when the file is
  // unchanged since (a split counts a file's pages, then merges it page by
  // page), else read anew.
  std::shared_ptr<const pdf::PdfDocument> sourceDocument(const QString& file);

  pdf::WarningSink warnings_;
  std::shared_ptr<const pdf::PdfDocument> input_;
  std::optional<io::WriteTarget> outputTarget_;
  std::optional<pdf::PdfWriter> output_;
  // Sources of the output, open until it is written.
  std::list<std::shared_ptr<const pdf::PdfDocument>> merged_;
  Source lastSource_;
};

}  // namespace platform::standin
