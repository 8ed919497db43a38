/*
 * Handles the settings of the PDF split action, turning two generations of page-number attributes
 * into one set of fields on reading and writing only the newer form, plus a capability bit when
 * page numbers are inserted.
 */
#include "actions/ActionFactory.h"
#include "actions/ActionKinds.h"
#include "model/CSave.h"

namespace actions {

ASplit::ASplit() : ActionNode(kindInfo(actionSplitFile), false) {
  priority = 2;
  pageNumberLength = 4;
}

void ASplit::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  if (a.has(QStringLiteral("replacepagenumber"))) {
    replacePageNumber = a.isOne(QStringLiteral("replacepagenumber"));
    a.discard({"insertat", "insertforward"});
  } else if (const auto insertAt = a.take(QStringLiteral("insertat"))) {
    // Older files: the page numbers were inserted at a position of their own.
    pnToText = *insertAt;
    // The stored position counts from 1 and pnTo from 0, so "5" gives 4. Text that is not an exact
    // number gives -1, while pnToText keeps it as read.
    const auto n = exactNumber(*insertAt);
    pnTo = n ? *n - 1 : -1;
    pnForward = a.notZero(QStringLiteral("insertforward"));
    replacePageNumber = false;
  } else {
    replacePageNumber = true;
    a.discard({"insertforward"});
  }
  if (const auto v = a.take(QStringLiteral("pageseparator"))) {
    // Only the first character counts. The emptiness test must come first because at(0) needs a
    // character; an empty value leaves the current separator in place.
    if (!v->isEmpty()) pageSeparator = v->at(0);
  }
  multiPageAll = a.isOne(QStringLiteral("multipageall"));
  renameSingle = a.notZero(QStringLiteral("renamesingle"));
  splitter = a.number(QStringLiteral("splitter"));
}

unsigned ASplit::writeAttributes(CSave& out) const {
  addIntAttribute(out, "replacepagenumber", replacePageNumber ? 1 : 0);
  out.addAttribute(QStringLiteral("pageseparator"), QString(pageSeparator));
  addIntAttribute(out, "multipageall", multiPageAll ? 1 : 0);
  addIntAttribute(out, "renamesingle", renameSingle ? 1 : 0);
  addIntAttribute(out, "splitter", splitter);
  // Inserting page numbers needs the insertion position.
  return replacePageNumber ? 0u : unsigned{capPageNumberPosition};
}

bool ASplit::doAction(File&) { failNotAvailable(); }

}  // namespace actions
