#include "actions/split/SplitPageList.h"

#include <QStringList>

#include <algorithm>

namespace actions {
namespace {

// The decimal number a text starts with; 0 for none (as C's atoi).
int leadingDecimal(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
    // Capped: a page number beyond a billion names no page.
    value = std::min<long long>(value * 10 + (text.at(i).unicode() - '0'), 1'000'000'000);
  }
  return int(negative ? -value : value);
}

// The number that ends right before `end` (blanks before `end` skipped): the
// page number in front of a separator, wherever the item code starts (a
// whole name such as job_1-17.pdf gives 1). 0 for none.
int numberEndingAt(const QString& text, qsizetype end) {
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  qsizetype start = end;
  while (start > 0 && text.at(start - 1) >= QLatin1Char('0') && text.at(start - 1) <= QLatin1Char('9')) --start;
  return leadingDecimal(text.mid(start, end - start));
}

// The number that starts right after `start` (blanks skipped). 0 for none.
int numberStartingAt(const QString& text, qsizetype start) {
  while (start < text.size() && text.at(start).isSpace()) ++start;
  qsizetype end = start;
  while (end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9')) ++end;
  return leadingDecimal(text.mid(start, end - start));
}

}  // namespace

PageListResult pageListFromItemCode(const QString& itemCode, QChar separator, int pdfPages) {
  PageListResult result;
  if (itemCode.contains(QLatin1Char(','))) {
    for (const auto& piece : itemCode.split(QLatin1Char(','))) result.pages.push_back(leadingDecimal(piece));
    return result;
  }
  const auto at = separator.isNull() ? -1 : itemCode.indexOf(separator);
  if (at >= 0) {
    result.first = numberEndingAt(itemCode, at);
    result.last = numberStartingAt(itemCode, at + 1);
    if (result.last < result.first || result.first < 1 || result.last < 1) {
      result.badRange = true;
      return result;
    }
    // More entries than pages are refused by the caller; the list need not
    // grow beyond one past the PDF's pages to show it.
    const int count = std::min(result.last - result.first + 1, std::max(pdfPages, 0) + 1);
    for (int i = 0; i < count; ++i) result.pages.push_back(result.first + i);
    return result;
  }
  const int start = std::max(leadingDecimal(itemCode), 1);
  for (int i = 0; i < pdfPages; ++i) result.pages.push_back(start + i);
  return result;
}

SplitPageList countedPageList(int pdfPages) {
  SplitPageList pages;
  for (int i = 1; i <= pdfPages; ++i) pages.push_back(i);
  return pages;
}

QString pageNumberText(int page, int length) {
  return QString::asprintf("%0*d", std::clamp(length, 0, 8), page);
}

QString replacedPageName(const QString& name, int first, int last, const QString& pageText) {
  return name.left(first) + pageText + name.mid(last + 1);
}

QString insertedPageName(const QString& name, int at, const QString& pageText) {
  return name.left(at) + pageText + name.mid(at);
}

}  // namespace actions
