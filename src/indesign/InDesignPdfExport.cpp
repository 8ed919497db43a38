/*
 * Opens the document behind a file, names its pages and exports them as one PDF with the chosen
 * preset. indesign2PDF drives the run: getDocument, namePages, exportPDF, then the warnings stored
 * per page label. exportPDF needs the page list filled beforehand and stops before the export when
 * the preset is missing, no page is named or warnings are not allowed. Along the way lastDispatch
 * records the current step, which goes into the error message when InDesign fails.
 */
#include "indesign/InDesignPdfExport.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "indesign/CInDesign.h"
#include "indesign/CInDesignDoc.h"
#include "indesign/InDesignExportFile.h"
#include "indesign/InDesignItemMetadata.h"
#include "indesign/InDesignPageNaming.h"
#include "model/files/File.h"
#include "model/files/FileModel.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

using namespace indesign;

namespace {

QString withSeparator(QString folder) {
  // An empty folder stays empty, so that it does not turn into the root "/".
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

// The profile: the matching prefix entry's text when the prefix list is in
// use; a file that no entry matches fails with the list's own error.
QString profileFor(const actions::AConvert& action, const File& file) {
  if (!action.destinationListInUse()) return action.typeSettings<actions::InDesignPdfSettings>().pdfProfile;
  return action.destinationPrefixes->findMatch(file, nullptr, true, nullptr)->text;
}


}  // namespace

void exportPDF(CInDesignDoc& document, const QString& targetFolder, const File& file, const actions::AConvert& action) {
  const IdApplication& application = document.owner.application();
  const IdPreferences preferences = application.pdfExportPreferences();
  document.lastDispatch = QStringLiteral("CInDesignDoc::exportPDF preferences");
  preferences.set("vaJe", false);
  preferences.set("vaFe", false);

  const QString profile = profileFor(action, file);
  document.lastDispatch = QStringLiteral("CInDesignDoc::exportPDF presets");
  const IdCollection<IdPreset> presets = application.pdfExportPresets();
  QString preset;
  // Takes the first preset whose name matches without case and keeps InDesign's own spelling for
  // the export.
  for (int i = 1, count = presets.count(); i <= count && preset.isEmpty(); ++i) {
    const QString name = presets.item(i).name();
    if (name.compare(profile, Qt::CaseInsensitive) == 0) preset = name;
  }
  if (preset.isEmpty()) throwW("PDF profile %s not found", profile);
  // front() below needs at least one record.
  if (document.pages.empty()) throwW("Cannot name pages: no page of %s to export", file.name);

  const QString folder = withSeparator(targetFolder);
  // The first record names both the log and the PDF, however many pages are exported.
  const pageRecord& first = document.pages.front();
  QString logName;
  QString pdfName;
  QJsonValue pageRange = double(idcode::allPages);
  if (int(document.pages.size()) == document.pageCount) {
    logName = first.makeFileName(folder, file.name, file.itemCodeStart, file.itemCodeEnd, QStringLiteral("log"));
    pdfName = first.makeFileName(folder, file.name, file.itemCodeStart, file.itemCodeEnd, QStringLiteral("pdf"));
  } else {
    const IdCollection<IdPage> pages = document.document().pages();
    QStringList range;
    QStringList numbers;
    // Two lists are built: InDesign's range takes section plus page name, the file names take page
    // positions. Records for pages 1 and 3 of 5, with section "A" and names "1" and "3", give
    // "A1,A3" and "1,3".
    for (const pageRecord& record : document.pages) {
      document.lastDispatch = platform::formatText("CInDesignDoc::exportPDF page %i ", record.pageNumber);
      const IdPage page = pages.item(record.pageNumber);
      range << page.sectionName() + page.name();
      numbers << QString::number(record.pageNumber);
    }
    pageRange = range.join(QLatin1Char(','));
    const QString pageNumbers = numbers.join(QLatin1Char(','));
    logName = first.makeFileName(folder, file.name, file.itemCodeStart, file.itemCodeEnd, QStringLiteral("log"),
                                 pageNumbers);
    pdfName = first.makeFileName(folder, file.name, file.itemCodeStart, file.itemCodeEnd, QStringLiteral("pdf"),
                                 pageNumbers);
  }

  // Written before the refusal below, so a refused document still leaves its log. A failure to
  // write it is only logged and does not stop the export.
  if (action.saveWarningLog && !document.warnings.isEmpty()) {
    // The log keeps the warnings' text as UTF-8 (the original: the ANSI code page).
    if (!platform::writeDelivery(logName, document.warnings.toUtf8())) writelog("Could not open pdf log file %s", logName);
  }
  if (!document.warnings.isEmpty() && !action.typeSettings<actions::InDesignPdfSettings>().errorOutput) {
    throwFail("there are warnings : %s", document.warnings);
  }

  document.lastDispatch = QStringLiteral("CInDesignDoc::exportPDF export");
  // Set on every export, since the preferences belong to the application and would otherwise keep
  // the range of the one before.
  preferences.set("pcty", pageRange);
  exportAside(document, idcode::formatPdf, preset, pdfName, "%PDF-", "PDF");
  debugLog("CInDesignDoc::exportPDF %s profile %s pages %s", pdfName, preset,
           pageRange.isString() ? pageRange.toString() : QStringLiteral("all"));
}

void indesign2PDF(CInDesign& worker, actions::AConvert& action, File& file) {
  debugLog("processAction %s file: %s%s action nr : %i %x", "AConvert::indesign2PDF", file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  // Stays null until getDocument returns, so the catch block tests it before use.
  CInDesignDoc* document = nullptr;
  try {
    document = worker.getDocument(file.tempName, file.name, file.projectCode, true);
    namePages(*document, pageNamingOf(action), file);
    const QString destination = action.destinationFolder ? action.destinationFolder->path() : QString();
    exportPDF(*document, destination, file, action);
    // The entries are keyed by project code, so they are skipped when the template extracts none.
    // Each record gets the same warnings text.
    if (templateExtractsProjectCode(file)) {
      for (const pageRecord& record : document->pages) {
        setItemMetadata(ownModelOf(file).itemCodeList(), record.label, file.projectCode,
                        {{indesignfield::warnings, document->warnings}});
      }
    }
    // Reached only when nothing threw, so a failed export does not set it.
    document->saveOnClose = true;
  } catch (const InDesignError& e) {
    // Copied before recoverFrom runs; the document is not touched after that call.
    const QString dispatch = document ? document->lastDispatch : QString();
    if (document) document->lastComError = e.code();
    worker.recoverFrom(e);
    throwW("InDesign COM error %lu error %s %s %s dispatch %s", static_cast<unsigned long>(e.code()), e.description(),
           e.source(), hresultText(e.code()), dispatch);
  }
}
