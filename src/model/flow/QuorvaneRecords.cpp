/*
 * Computes page counts and status permissions from a project's lists, and appends status codes and
 * project groups as XML elements to the caller's text.
 */
#include "model/flow/QuorvaneRecords.h"

#include "platform/Format.h"

#include <algorithm>

int ProjectType::countPages() const {
  int pages = 0;
  // Ranges include both ends, so 3 to 5 gives 3 pages. An entry without a partner in the other
  // list is ignored.
  for (std::size_t i = 0; i < pagefrom.size() && i < pageto.size(); ++i) pages += pageto[i] - pagefrom[i] + 1;
  return pages;
}

bool ProjectType::allowsStatus(int index) const {
  // The binary search needs the list in ascending order; an unsorted insert would make it miss
  // entries.
  return std::binary_search(allowedStatusCodes.begin(), allowedStatusCodes.end(), index);
}

void writeStatusCodeXML(const statusCodeType& code, QString& text) {
  text += platform::formatText("\n<statuscode id=\"%i\" name=\"%s\" description=\"%s\" bgcolor=\"%i\" textcolor=\"%i\"/>",
                               code.id, code.name, code.description, code.bgcolor, code.textcolor);
}

void writeProjectGroupXML(const serverFolderType& group, QString& text) {
  text += platform::formatText("\n<projectgroup id=\"%i\" name=\"%s\"/>", group.id, group.name);
}
