// A page of an open InDesign document as a Quorvane import document (the
// page, its text frames on visible layers, largest first, and the text
// style ranges of each frame or of its table cells), and the JPEG preview of
// a page. The import document is a wire format: Quorvane's change requests
// address pages, frames and texts by the ids and indexes written here.
// On the worker's thread.
#pragma once

#include <QString>

class CInDesignDoc;

// The content type of an anchored item that is text (any other, a picture,
// leaves its range out of the import document).
constexpr double textContentType = 1952412773;

// Where the import document belongs: Quorvane's import namespace and the
// project group of the file's project (-1 when the project is unknown).
struct ImportDocumentScope {
  QString importNamespace;
  int projectGroupId = -1;
  QString projectCode;
};

// The import document of page `pageNumber` (1-based position) as one line.
// Throws InDesignError when InDesign fails; `lastDispatch` names the step.
QString toXML(CInDesignDoc& document, int pageNumber, const ImportDocumentScope& scope);

// Exports the page of the first record of `pages` (by its `pageName`) as a
// JPEG at `resolution` dpi, turned by `rotation` degrees (0, 90, 180 or 270;
// another value throws CWException after the export). The JPEG is written
// aside and renamed, so `jpegPath` never holds half a picture.
void savePreviews(CInDesignDoc& document, const QString& jpegPath, double resolution, int rotation);
