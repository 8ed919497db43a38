// Convert type 13, "Create PDF from InDesign document": the InDesign worker
// opens the document the file is, names its pages from the file's item code
// and exports a PDF with a PDF profile (one of InDesign's PDF export
// presets) into the action's destination folder. On the worker's thread.
#pragma once

#include <QString>

class CInDesign;
class CInDesignDoc;
class File;

namespace actions {
class AConvert;
}

// Exports the named pages (all pages when they cover the document) into
// `targetFolder` with the action's profile: written aside, checked, then
// renamed. Writes the warnings log when the action asks for it; refuses a
// document with warnings (CWException with the fail-now flag) unless the action
// allows it. A missing profile throws CWException.
void exportPDF(CInDesignDoc& document, const QString& targetFolder, const File& file, const actions::AConvert& action);

// The whole body; every failure leaves as CWException (an InDesign error as
// "InDesign COM error ..." without the fail-now flag).
void indesign2PDF(CInDesign& worker, actions::AConvert& action, File& file);
