// Type 6 of the Import action: a font file joins the InDesign worker's font
// library. The action reaches it through `ModelServices::importFont`, which
// the program fills with `fontImporter`.
#pragma once

#include <functional>
#include <memory>

class CInDesign;
class File;

// Copies the file in work into the library folder (under its own name, "_"
// added before the extension while another file holds that name), reads its
// faces and saves the list; a face of the same PostScript name in InDesign's
// fonts folder of the program is deleted (the worker, woken, copies the new
// one when a document needs it). The file's message says what happened.
// Throws CWException: no library folder, a copy that fails, no font.
void importFont(CInDesign& worker, File& file);

// The hook for `ModelServices::importFont`; once the worker is gone it
// fails the file as an installation without the font library.
std::function<void(File&)> fontImporter(std::weak_ptr<CInDesign> worker);
