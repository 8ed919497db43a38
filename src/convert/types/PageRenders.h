// Renders every page of a file with the console program, the pages split
// into ranges that run as separate programs on several cores at once.
// Ghostscript writes the pages of one run one after the other into one file
// (a file per page when the output is per page), so the range files read in
// order hold the same bytes as the file of a single run.
#pragma once

#include <QString>
#include <QStringList>

struct ConvertJob;

namespace render {

struct PageRender {
  const char* device = "bmp16m";
  QStringList settings;  // after the device (anti-aliasing, quality)
  int dpi = 72;
  QString extension = QStringLiteral("bmp");
  // One file per page ("<base>.<run>-<n>.<extension>", n counting from 1
  // within the run) instead of one file per run.
  bool filePerPage = false;
};

// How many programs render the file's `pages` pages at most at once.
int pageRenderers(int pages);

// Renders `input` into the temporary folder, one run per range of pages.
// Without `filePerPage` the runs' files are "<base>.<run>.<extension>" and
// are returned in page order (a run Ghostscript rendered nothing for has no
// file there); with it, the folder's names are not returned. Stops, the time
// limit (for the whole render) and a program that cannot start throw as in
// runGhostscript. `pages` 0 (unknown, not a PDF) renders in one run.
QStringList renderPages(ConvertJob& job, const QString& input, const PageRender& request, int pages, int renderers,
                        const QString& base);

// The page count of a PDF; 0 when it cannot be read.
int pdfPageCount(const QString& path);

}  // namespace render
