// The text changes of a change request, applied to an open document: the
// request's element tree names pages, text frames and text style ranges by
// the ids, positions and cell addresses the import document gave them; each
// text element sets its range's new text, keeps the previous one in its
// `orgtext` attribute and counts the change in the document's changeCount,
// so that a preview can undo exactly the changes made. A text that no longer
// fits its frame is undone at once and reported in the document's warnings.
//
// Runs on the InDesign worker's thread, like every call into InDesign.
#pragma once

#include "indesign/InDesignObjects.h"

#include <QString>

#include <optional>
#include <vector>

class CInDesignDoc;
using _xmlNode = struct _xmlNode;

namespace indesign {

// Turns the tokens "_57345_" to "_57375_" back into the characters 1 to 31.
QString decodeCharacterTokens(const QString& text);

// One step of a cell address: table n of the frame ('t') or cell n of that
// table ('c'), n from 1.
struct CellAddressStep {
  char kind;
  int number;
};
// The steps of a cell address "t:1_c:2": a table before each cell, ending
// in a cell; none when the text has another form.
std::optional<std::vector<CellAddressStep>> parseCellAddress(const QString& parent);

class TextFrameChanges {
 public:
  // `document` must be open.
  explicit TextFrameChanges(CInDesignDoc& document) : document_(document) {}

  // Applies `element` and, recursively, its element children (those of a
  // text box from the last to the first). Throws CWException for a page or
  // frame that does not exist and for a malformed cell address, InDesignError
  // for what InDesign refuses (a text id out of range).
  void changeTextBox(_xmlNode* element);

  // Makes the page with this InDesign id current and records it in the
  // document's pages. Throws "Could not find page with id %i" (fail-now flag).
  void PageById(int id);
  // The text frame of the current page with this id, or none.
  std::optional<IdTextFrame> FrameById(int id);
  // The range at the 1-based `textId` of the current frame, or of the cell
  // that `parent` ("t:1_c:2") addresses in the frame's tables.
  IdRange TextById(int textId, const QString& parent);

 private:
  void changeText(_xmlNode* element, int id);
  // Ids of the frames the range's text lies in (none: all of it is overset).
  QList<int> parentFrameIds(const IdRange& range) const;

  CInDesignDoc& document_;
  std::optional<IdPage> currentPage_;
  std::optional<IdTextFrame> currentFrame_;
};

}  // namespace indesign
