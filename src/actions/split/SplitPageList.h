// The page list of the split action: which page number each PDF page gets,
// read from the item code or counted from 1, and the names of the pages.
#pragma once

#include <QChar>
#include <QString>

#include <vector>

namespace actions {

// Entry i is the number that PDF page i+1 becomes.
using SplitPageList = std::vector<int>;

struct PageListResult {
  SplitPageList pages;
  // Set when the item code is refused: the first and last number read (Error 108).
  bool badRange = false;
  int first = 0, last = 0;
};

// The page list of an item code for a PDF of `pdfPages` pages. `separator`
// is the page separator (a null QChar: none).
PageListResult pageListFromItemCode(const QString& itemCode, QChar separator, int pdfPages);
// 1, 2, ... `pdfPages`.
SplitPageList countedPageList(int pdfPages);

// A page number with at least `length` digits (0 to 8; 0 means no padding).
QString pageNumberText(int page, int length);

// The name of a page: the characters `first` to `last` (inclusive) of `name`
// replaced by the page text.
QString replacedPageName(const QString& name, int first, int last, const QString& pageText);
// The name of a page: the page text inserted at `at`.
QString insertedPageName(const QString& name, int at, const QString& pageText);

}  // namespace actions
