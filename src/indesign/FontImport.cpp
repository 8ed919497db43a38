/*
 * Takes a font file into the font library and then deletes an older file found under the same
 * psName. importFont lets the library copy and read the file and saves the list before it looks
 * for the older one. fontImporter wraps this in a function that does not keep the worker alive: it
 * locks the worker for the length of one import and throws if the worker is gone.
 */
#include "indesign/FontImport.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "indesign/CInDesign.h"
#include "model/files/File.h"

#include <QFile>

#include <cerrno>

void importFont(CInDesign& worker, File& file) {
  CFontList* library = worker.fontList();
  if (!library || library->fontsFolder().isEmpty()) {
    throwFail("The font library has no folder: set the InDesign fonts folder in the options");
  }
  // The copy in work goes when the action ends: the library keeps its own.
  const QString copy = library->findFontfolderName(file.tempName, file.name);
  if (copy.isEmpty()) {
    file.setText(QStringLiteral("Font file allready in Vandrel font folder"), false);
    return;
  }
  // Without a font or a psName the search below is skipped and no file is deleted.
  std::optional<fontEntry> font;
  try {
    font = library->processFile(copy, CFontList::singleFile);
  } catch (const CWException&) {
    // A copy that could not be processed must not stay in the library's folder; the exception
    // still reaches the caller.
    QFile::remove(copy);
    throw;
  }
  library->saveList();
  const QString psName = font ? font->psName : QString();
  if (const QString older = psName.isEmpty() ? QString() : library->scanFolderForFont(psName); !older.isEmpty()) {
    QFile doomed(older);
    if (doomed.remove()) {
      debugLog("AImport::importFont %s deleted %s %hs", file.name, older, psName);
    } else {
      debugLog("AImport::importFont %i %s NOT deleted %s %hs %i", errno, file.name, older, psName,
               worker.isRunning() ? 1 : 0);
      worker.wake();
    }
  }
  file.setText(QStringLiteral("PS font %1 imported").arg(psName), false);
}

std::function<void(File&)> fontImporter(std::weak_ptr<CInDesign> worker) {
  return [worker = std::move(worker)](File& file) {
    const std::shared_ptr<CInDesign> inDesign = worker.lock();
    if (!inDesign) throwFail("The import type \"Import font\" needs the font library, which this installation does not have");
    importFont(*inDesign, file);
  };
}
