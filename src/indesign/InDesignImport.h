// The Import action's InDesign types, run by the InDesign worker on its
// thread: type 3 "InDesign Document" writes one Quorvane import document
// per page into the destination folder and records, per page item code,
// where the document lies; type 7 "InDesign insert language ID" sends one
// copy of the file per language layer into the destination folder's flow.
#pragma once

class CInDesign;
class File;

namespace actions {
class AImport;
}

// The body of the action's type (3 or 7); every failure leaves as
// CWException without the fail-now flag.
void indesignImport(CInDesign& worker, actions::AImport& action, File& file);
void indesignInsertLanguageID(CInDesign& worker, actions::AImport& action, File& file);
