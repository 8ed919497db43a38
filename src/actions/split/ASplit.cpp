/*
 * Splits a PDF into one file per page in the action's destination folder, each named with its page
 * number, and reads and writes the settings for this. doAction opens the PDF, builds the list of
 * page numbers, tests it against the project and forms the names before it writes any page. A
 * single page is delivered by doMC like an ordinary file. Several pages are staged, flushed to
 * disk together and then committed through the output job; this order has to be kept, since the
 * source may go with the commit.
 */
#include "actions/split/ASplit.h"

#include "actions/ActionFactory.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "actions/split/SplitEngines.h"
#include "actions/split/SplitPageList.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "engine/FieldPosition.h"
#include "engine/MoveCopy.h"
#include "engine/copy/TargetPreparation.h"
#include "io/DeferredSync.h"
#include "io/StagedFiles.h"
#include "model/files/OutputJournal.h"
#include "model/flow/ActionEnvironment.h"
#include "model/settings/ModelServices.h"
#include "model/files/File.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/xml/CSave.h"
#include "pdf/PdfDocument.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace actions {

ASplit::ASplit() : ActionNode(kindInfo(actionSplitFile), false) {
  priority = 2;
  pageNumberLength = 4;
}

// There are three cases: `replacepagenumber` decides if present; without it `insertat` selects
// insertion; with neither, the page number replaces the item code. Attributes the chosen case does
// not use are discarded.
void ASplit::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  if (a.has(QStringLiteral("replacepagenumber"))) {
    replacePageNumber = a.isOne(QStringLiteral("replacepagenumber"));
    a.discard({"insertat", "insertforward"});
  } else if (const auto insertAt = a.take(QStringLiteral("insertat"))) {
    // Older files: the page numbers were inserted at a position of their own.
    pnToText = *insertAt;
    const auto n = exactNumber(*insertAt);
    // "5" becomes position 4, counted from 0. A text that is not exactly a number gives -1, and
    // pnToText then serves as the marker.
    pnTo = n ? *n - 1 : -1;
    pnForward = a.notZero(QStringLiteral("insertforward"));
    replacePageNumber = false;
  } else {
    replacePageNumber = true;
    a.discard({"insertforward"});
  }
  if (const auto v = a.take(QStringLiteral("pageseparator"))) {
    // Only the first character is used; an empty attribute leaves the separator as it was.
    if (!v->isEmpty()) pageSeparator = v->at(0);
  }
  multiPageAll = a.isOne(QStringLiteral("multipageall"));
  renameSingle = a.notZero(QStringLiteral("renamesingle"));
  splitter = a.number(QStringLiteral("splitter"));
}

// The insertion place is not written here; insertion mode is reported through the returned bit.
unsigned ASplit::writeAttributes(CSave& out) const {
  addIntAttribute(out, "replacepagenumber", replacePageNumber ? 1 : 0);
  out.addAttribute(QStringLiteral("pageseparator"), QString(pageSeparator));
  addIntAttribute(out, "multipageall", multiPageAll ? 1 : 0);
  addIntAttribute(out, "renamesingle", renameSingle ? 1 : 0);
  addIntAttribute(out, "splitter", splitter);
  // Inserting page numbers needs the insertion position.
  return replacePageNumber ? 0u : unsigned{capPageNumberPosition};
}

namespace {

// Both ends of a range belong to it: with the ranges 1 to 8 and 17 to 24, pages 8 and 17 pass and
// page 9 does not. An entry without a partner in the other vector is ignored.
bool pageInProject(const ProjectType& project, int page) {
  for (std::size_t r = 0; r < project.pagefrom.size() && r < project.pageto.size(); ++r) {
    if (page >= project.pagefrom[r] && page <= project.pageto[r]) return true;
  }
  return false;
}

// False without a file template, so the ban on multi-page files in doAction does not apply to such
// files.
bool templateChecksProjectCodes(const File& file) {
  const auto* t = file.fileTemplate();
  return t && t->filenameTemplate && !t->filenameTemplate->settings.nopccheck;
}

}  // namespace

// False means the file was not delivered by this call; failures that end the file are thrown
// instead. Every check of the page list comes before the first write.
bool ASplit::doAction(File& file, ActionEnvironment& environment) {
  debugLog("processAction %s file: %s%s action nr : %i (tempfile %s) %x", "splitfile", file.folder, file.name,
           file.actionIndex(), file.tempName, traceAddress(&file));
  const auto engine = makeSplitEngine(splitter);
  int pages = 0;
  if (!engine->open(file.tempName, pages)) {
    const QFileInfo temp(file.tempName);
    if (temp.exists()) {
      debugLog("Could not open file, file exists with size %llu %x", static_cast<unsigned long long>(temp.size()),
               traceAddress(&file));
    } else {
      debugLog("Could not open file tempfile in splitter was not found");
    }
    // Asked only after opening has failed, to choose the message; both ways end in an exception.
    if (pdf::needsPassword(file.tempName)) {
      throwFailAt(file.tempName, "Error 100: PDF file needs a password, could not open the pdf file");
    }
    throwFailAt(file.tempName, "Error 100: PDF file is probably corrupt could not open the pdf file");
  }
  if (pages < 1) throwFailAt(file.tempName, "Error 101: Could not read number of pages in pdf");
  const QuorvanePoster poster(*this);
  poster.requestMetaData(file);
  // The metadata goes out before any delivery, and a false result ends the action with nothing
  // written.
  if (!poster.uploadMetaData(file, 0)) return false;

  if (pages == 1 && !renameSingle) {
    // The engine lets go of the PDF before doMC handles it, as an open file can block a move on
    // some platforms.
    engine->close();
    return doMC(*this, file, file.name);
  }
  // The page count is tested because a one-page PDF also gets here when renameSingle is set.
  if (!file.project->hasPages() && templateChecksProjectCodes(file) && !multiPageAll && pages > 1) {
    file.logError(true, "Error 102: Only singlepage PDF files are allowed in projects without any pages");
    return false;
  }

  // The page list and where the page numbers go in the name.
  SplitPageList list;
  int insertAt = 0;
  if (replacePageNumber) {
    // Files restored from older lists may carry no place for their item code.
    if (file.itemCodeStart < 0 || file.itemCodeEnd < file.itemCodeStart || file.itemCodeEnd >= file.name.size()) {
      throwFail("The item code %s has no place in the file name %s", file.itemCode, file.name);
    }
    const auto result = pageListFromItemCode(file.itemCode, pageSeparator, pages);
    if (result.badRange) {
      file.logError(true,
                    "Error 108: (itemcode %s) Page number before separator (%i) cannot be greater than number after "
                    "separator (%i) and only positive numbers are allowed",
                    file.itemCode, result.first, result.last);
      return false;
    }
    list = result.pages;
  } else {
    if (!findFieldPosition(file.name, pnForward, pnTo, pnToText, insertAt, pnLeft)) {
      file.logError(true, "Error 103: Could not insert page number");
      return false;
    }
    list = countedPageList(pages);
  }
  // One page is written per list entry, so a longer list would ask the engine for pages the PDF
  // does not have.
  if (list.size() > std::size_t(pages)) {
    file.logError(true, "Error 104: PDF file contains %i pages and cannot be split to more pages, pagetext : %s", pages,
                  file.itemCode);
    return false;
  }
  debugLog("processing pages");
  if (file.project->hasPages()) {
    // The whole list is tested first, so one bad page number rejects the file before any page is
    // written.
    for (int page : list) {
      if (!pageInProject(*file.project, page)) {
        file.logError(true, "Error 105: page number %i is not valid in this project", page);
        return false;
      }
    }
  }
  // One page named for a PDF of several: nothing would be written, and the
  // file is the only copy of its pages.
  if (list.size() == 1 && pages > 1) {
    file.logError(true, "PDF file contains %i pages but the page text %s names only one page", pages, file.itemCode);
    return false;
  }

  std::vector<QString> names;
  for (int page : list) {
    const QString text = pageNumberText(page, pageNumberLength);
    // Each name is built from the unchanged file.name and not from the name before it, so insertAt
    // and the item code's place hold for all pages.
    names.push_back(replacePageNumber ? replacedPageName(file.name, file.itemCodeStart, file.itemCodeEnd, text)
                                      : insertedPageName(file.name, insertAt, text));
    // The name is joined to the destination path below; a separator in it would lead to a
    // different folder.
    if (!platform::isPlainFileName(names.back())) throwFail("Page file name %s is not a plain file name", names.back());
  }
  // Only a one-page PDF gets here with a single name, as the test above turned away larger ones.
  if (list.size() == 1) {
    engine->close();
    return doMC(*this, file, names.front());
  }

  if (!destinationFolder) throwFail("Split action has no destination folder");
  // The steps below create the pages under the folder's own path and flush its file system, which
  // needs a folder reached as a local path.
  if (destinationFolder->isFtp() || destinationFolder->settings.remote) {
    throwFail("Target folder cannot be ftp when a pdf is split");
  }
  // Every target passes the overwrite rule before anything is written.
  const copyengine::TargetRule rule{overwriteRule, versionSuffix};
  QStringList targets;
  for (const auto& name : names) {
    // From here on the path returned by prepareTarget counts, not the one put together from folder
    // and name.
    targets << copyengine::prepareTarget(rule, QDir(destinationFolder->path()).filePath(name), file.modified).path;
  }
  // The pages are written hidden and appear together after one record, so
  // that a kill never makes the file split again into pages already delivered.
  OutputJob job(&environment.services.outputJournal, file.tempName, file.actionIndex(), !isCopy);
  job.stage(targets);
  io::StagedFiles pageFiles;
  // One flush of the target's file system for all pages, not one per page.
  io::DeferredSync pagesOnDisk(destinationFolder->path());
  for (qsizetype i = 0; i < targets.size(); ++i) {
    debugLog("splitting page %i", int(i));
    io::AsideFile* staged = pageFiles.reserve(targets[i]);
    if (!staged) throwAt(targets[i], "Could not open output file %s (%s)", targets[i], platform::systemErrorText(errno));
    // The engine counts the pages of the PDF from 1, whatever number the name carries: with the
    // list 5, 6, 7 the file named for page 5 receives PDF page 1.
    engine->writePage(int(i) + 1, *staged);
    // A stop is noticed between pages. Leaving here comes before the commit, so no page has
    // appeared under its final name and the source is still there.
    if (!ownModel().runState().processingRunning.load()) return false;
  }
  // Closed before the commit, which may delete the PDF the engine has open.
  engine->close();
  // The pages are on disk before they are named and their source goes.
  if (!pagesOnDisk.sync()) {
    throwAt(file.tempName, "Could not write the pages of %s to disk: %s", file.tempName, platform::systemErrorText(errno));
  }
  for (const QString& target : job.commit(pageFiles)) {
    writelog("Could not write page %s (%s)", target, platform::systemErrorText(errno));
  }
  // The pages are already delivered at this point, so a source that stays behind is logged and
  // does not fail the action.
  if (job.sourceKept()) writelog("Could not delete temporary file %s after splitting it", file.tempName);
  return true;
}

}  // namespace actions
