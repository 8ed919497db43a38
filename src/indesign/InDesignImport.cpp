/*
 * Runs two import actions on an InDesign file. The first names the document's pages, writes an XML
 * file for each into the destination folder and may record metadata for it. The second looks for
 * layers named after language ids and hands the file on once per language, under a name with the
 * id inserted. Both get the open document from the worker, and both pass InDesign errors and
 * program errors to throwBodyError, which rethrows them as one CWException with the last step in
 * it.
 */
#include "indesign/InDesignImport.h"

#include "actions/import/AImport.h"
#include "actions/import/ImportActivation.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/EngineServices.h"
#include "engine/FieldPosition.h"
#include "indesign/CInDesign.h"
#include "indesign/InDesignExtraction.h"
#include "indesign/InDesignItemMetadata.h"
#include "indesign/InDesignPageNaming.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "platform/AtomicFile.h"

#include <mutex>

using namespace indesign;

namespace idimport {

// The longest result text a file keeps.
constexpr qsizetype maxResultLength = 1024;

// Without services the group id keeps its default of -1. The id is copied out while the lock is
// held, so nothing refers to the project list afterwards.
ImportDocumentScope scopeOf(CInDesign& worker, const QString& projectCode) {
  ImportDocumentScope scope;
  scope.importNamespace = worker.environment().importNamespace;
  scope.projectCode = projectCode;
  if (const auto& services = worker.environment().services) {
    // The project is read under the lists' lock: a new project list replaces it.
    std::lock_guard lock(services->flowModel.quorvaneListsLock);
    scope.projectGroupId = findProjectByCode(services->flowModel, projectCode).project_group_id;
  }
  return scope;
}

// "/out" becomes "/out/", while an empty folder stays empty so that no name turns into a path from
// the root.
QString withSeparator(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// The one error text of a body, from what ended it.
[[noreturn]] void throwBodyError(CInDesign& worker, CInDesignDoc* document, const std::exception_ptr& failure) {
  // Rethrowing the stored exception lets the catch clauses pick the wording by its type. The
  // CWException thrown from inside a clause leaves the function and is not caught by the clause
  // after it.
  try {
    std::rethrow_exception(failure);
  } catch (const InDesignError& e) {
    // The code is recorded on the document before the worker starts its recovery.
    if (document) document->lastComError = e.code();
    worker.recoverFrom(e);
    QString text = platform::formatText("InDesign COM error %lu error %s %s %s", static_cast<unsigned long>(e.code()),
                                        e.description(), e.source(), hresultText(e.code()));
    if (document) text += platform::formatText(" dispatch %s", document->lastDispatch);
    throwW("%s", text);
  } catch (const CWException& e) {
    // A null document means that getDocument did not return one, so the worker's start result is
    // reported instead of the document's last result.
    if (document) {
      throwW("InDesign Vandrel Error (%x %lu): %s lastdispatch %s", document->lastResult,
             static_cast<unsigned long>(document->lastResult), e.message(), document->lastDispatch);
    }
    throwW("InDesign Vandrel Error (%x %lu) : %s", worker.startResult, static_cast<unsigned long>(worker.startResult),
           e.message());
  }
}

QString destinationOf(const actions::AImport& action) {
  return withSeparator(action.destinationFolder ? action.destinationFolder->path() : QString());
}

void writePages(CInDesign& worker, actions::AImport& action, File& file, CInDesignDoc& document, bool explicitNumbers,
                const PageNaming& naming) {
  const QString folder = destinationOf(action);
  const ImportDocumentScope scope = scopeOf(worker, file.projectCode);
  // Pages are written one after the other, so when one fails, the files of the pages before it are
  // already in the folder.
  for (const pageRecord& record : document.pages) {
    const QString name =
        record.makeFileName(folder, file.name, file.itemCodeStart, file.itemCodeEnd, QStringLiteral("XML"));
    // toXML reads the alias from the document, so it has to be set for each page before the call.
    document.itemAlias = record.label;
    const QString xml = toXML(document, record.pageNumber, scope);
    // Written aside and renamed: a page's document is whole or not there.
    if (!platform::writeDelivery(name, xml.toUtf8())) throwW("Could not open %s", name);
    // With explicit numbers the page's XML is all that is written: the metadata below is skipped.
    if (explicitNumbers) continue;
    std::vector<std::pair<int, QString>> fields{{indesignfield::filePath, file.tempName},
                                                {indesignfield::fileName, file.name},
                                                {indesignfield::pageNumber, QString::number(record.pageNumber)}};
    // The language is taken from the file's name, not from the page, and added just when the
    // worker knows it as a language id. Otherwise the other three fields are still stored.
    if (naming.multiLanguage) {
      if (const std::optional<QString> language = languageOf(naming, file.name)) {
        if (worker.isLanguageId(*language)) {
          fields.emplace_back(indesignfield::languageId, *language);
        } else {
          debugLog("AImport::indesign %s id in language field is not lang id %s", file.name, *language);
        }
      }
    }
    setItemMetadata(ownModelOf(file).itemCodeList(), record.label, file.projectCode, fields);
  }
}

// Where the rule puts the language into `name`; false when it finds no place.
bool insertLanguage(const insertType& rule, QString& name, const QString& language) {
  // On success `at` holds the index where the language goes: with 3, "ad_.indd" and "12" give
  // "ad_12.indd". When no place is found the name stays unchanged.
  int at = 0;
  if (!findFieldPosition(name, rule.forward, rule.at, rule.atText, at, rule.insertLeft)) return false;
  name.insert(at, language);
  return true;
}

}  // namespace idimport

void indesignImport(CInDesign& worker, actions::AImport& action, File& file) {
  debugLog("processAction %s file: %s%s action nr : %i %x", "AImport::indesign", file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  // Declared outside the try block so that the handlers can tell whether a document was opened
  // before the failure.
  CInDesignDoc* document = nullptr;
  try {
    // The temp folder is emptied before the document is opened, not after, so that files the
    // opening leaves there are still present for the later steps.
    CInDesign::clearTempFolder(worker.environment().tempFolder);
    document = worker.getDocument(file.tempName, file.name, file.projectCode, true);
    const PageNaming naming = pageNamingOf(action);
    // The pages get their names before writePages runs, because it builds file names and aliases
    // from the page records.
    const bool explicitNumbers = namePages(*document, naming, file);
    idimport::writePages(worker, action, file, *document, explicitNumbers, naming);
  } catch (const InDesignError&) {
    idimport::throwBodyError(worker, document, std::current_exception());
  } catch (const CWException&) {
    idimport::throwBodyError(worker, document, std::current_exception());
  }
}

void indesignInsertLanguageID(CInDesign& worker, actions::AImport& action, File& file) {
  debugLog("processAction %s file: %s%s action nr : %i %x", "AImport::indesignInsertLanguageID", file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  CInDesignDoc* document = nullptr;
  try {
    // No project code is passed here, as this action reads layer names and writes no import
    // document.
    document = worker.getDocument(file.tempName, file.name, QString(), true);
    const insertType insertion = pageNamingOf(action).languageInsertion;
    QString result;
    // The document's layers in their order (the list holds the last first).
    for (auto layer = document->layerNames.crbegin(); layer != document->layerNames.crend(); ++layer) {
      const QString& language = *layer;
      // Layers with ordinary names are passed over; they are not an error.
      if (!worker.isLanguageId(language)) continue;
      // Each language starts from a fresh copy of the file's name. Reusing one string would pile
      // the ids up, so that the second name held both languages.
      QString name = file.name;
      if (!idimport::insertLanguage(insertion, name, language)) {
        // This ends the action at the first language without a place; languages handled in earlier
        // rounds have already been activated.
        throwW("Could not insert in filename - probably at field has no match");
      }
      // The new file belongs to the list of files in work from here on: only its name is used.
      actions::matchTemplateFile(action, name, file);
      // The heading is put before the first language and a comma before later ones, as in
      // "Activated languages : 12,7".
      result += result.isEmpty() ? QStringLiteral("Activated languages : ") + language : QLatin1Char(',') + language;
      debugLog("AImport::indesignInsertLanguageID activated %s%s (%s)", idimport::destinationOf(action), name,
               language);
    }
    // An empty result means that no layer matched, so the file goes on once under its unchanged
    // name.
    if (result.isEmpty()) {
      actions::matchTemplateFile(action, file.name, file);
      debugLog("AImport::indesignInsertLanguageID activated %s%s no languages found", idimport::destinationOf(action),
               file.name);
      result = QStringLiteral("No languages found in file");
    }
    // A document with many language layers can make a long list, so the text is cut at
    // maxResultLength characters.
    file.setText(result.left(idimport::maxResultLength), false);
  } catch (const InDesignError&) {
    idimport::throwBodyError(worker, document, std::current_exception());
  } catch (const CWException&) {
    idimport::throwBodyError(worker, document, std::current_exception());
  }
}
