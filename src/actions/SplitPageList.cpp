#include "actions/SplitPageList.h"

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

}  // namespace

PageListResult pageListFromItemCode(const QString& itemCode, QChar separator, int pdfPages) {
  PageListResult result;
  if (itemCode.contains(QLatin1Char(','))) {
    for (const auto& piece : itemCode.split(QLatin1Char(','))) result.pages.push_back(leadingDecimal(piece));
    return result;
  }
  const auto at = separator.isNull() ? -1 : itemCode.indexOf(separator);
  if (at >= 0) {
    result.first = leadingDecimal(itemCode.left(at));
    result.last = leadingDecimal(itemCode.mid(at + 1));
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
