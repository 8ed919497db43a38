/*
 * Applies one change set to an InDesign document and ends it in one of two ways. makeChanges opens
 * the document, lets TextFrameChanges alter the texts, and then either exports previews and takes
 * the changes back with undoChanges, or goes through saveChanges, which makes a backup, saves and
 * writes the activation file. The document object carries the state between these steps:
 * changeCount says how much to undo, pages supplies the activation file, and errorText and
 * warnings hold the outcome. InDesignError and CWException failures inside makeChanges are caught
 * there and turned into errorText.
 */
#include "indesign/ChangeSet.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "io/AsideFile.h"
#include "indesign/CInDesign.h"
#include "indesign/CInDesignDoc.h"
#include "indesign/InDesignExtraction.h"
#include "indesign/LanguageLayer.h"
#include "indesign/TextFrameChanges.h"
#include "model/xml/XmlAttributes.h"
#include "model/xml/XmlText.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace indesign {

namespace {

QString comErrorText(const CInDesignDoc& document, const InDesignError& e) {
  return platform::formatText("InDesign COM error %lu (%x) error %s %s %s (%s)", static_cast<unsigned long>(e.code()),
                              e.code(), e.description(), e.source(), hresultText(e.code()),
                              document.isOpen() ? document.lastDispatch : QStringLiteral("no doc opened"));
}

// Written under a hidden name, then renamed: the folder is usually a hot
// folder, which must never take a half-written activation file.
bool writeActivationFile(const QString& path, const QByteArray& text) {
  io::AsideFile aside(path, S_IRUSR | S_IWUSR);
  // The chain stops at the first failure, so commit gives the file its final name only after the
  // whole text was written and closed.
  return aside.valid() && aside.write(text) && aside.close() && aside.commit(false);
}

void undoChanges(CInDesignDoc& document) {
  // The count is lowered before the first test: 3 gives undos at 2, 1 and 0, and 0 gives none.
  // After a full run the counter stands at -1, and makeChanges sets it back to 0 for the next
  // change set.
  for (--document.changeCount; document.changeCount >= 0; --document.changeCount) {
    try {
      document.document().undo();
    } catch (const InDesignError& e) {
      debugLog("undoing changes : %i %s", document.changeCount, comErrorText(document, e));
      document.owner.recoverFrom(e);
      return;
    }
  }
}

void saveChanges(CInDesignDoc& document, const QString& activationFolder) {
  const QFileInfo file(document.path);
  const QString backupFolder = platform::joinPath(file.absolutePath(), QStringLiteral(".VandrelBackup"));
  if (!QDir().mkpath(backupFolder)) {
    document.warnings += platform::formatText("Could not create backupfolder %s error %lu", backupFolder,
                                              static_cast<unsigned long>(errno));
  }
  // The copy has to be made before saveIndesign, while the file on disk is still the unchanged
  // one. With report.indd.001 and report.indd.002 present the new name is report.indd.003.
  const QString backup = platform::joinPath(
      backupFolder, platform::formatText("%s.%03i", file.fileName(), nextBackupNumber(backupFolder, file.fileName())));
  // QFile::copy never overwrites: an existing backup stays as it is.
  if (!QFile::copy(document.path, backup)) document.warnings += QStringLiteral("Error creating backup of indesign file");
  const std::uint64_t started = platform::tickCount();
  document.saveIndesign();
  debugLog("CInDesignDoc::makeChanges() saving %s took %lu ms", document.path,
           static_cast<unsigned long>(platform::tickCount() - started));
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    document.pages[i].label = QString::number(document.pages[i].pageNumber + int(i));
  }
  writeActivation(document, activationFolder);
}

}  // namespace

int previewResolution(const QString& zoom) {
  // An empty or non-numeric zoom reads as 0 and so falls back to 100, which gives 72 dpi; 150
  // gives 108, and 33 gives 23 because the division drops the remainder.
  int value = zoom.toInt();
  if (value < 1 || value > 999) value = 100;
  // A zoom of 1 would ask for 0 dpi, which no export can make.
  return std::max(1, value * 72 / 100);
}

int nextBackupNumber(const QString& backupFolder, const QString& fileName) {
  QSet<int> taken;
  const QString prefix = fileName + QLatin1Char('.');
  for (const QString& name : QDir(backupFolder).entryList(QDir::Files | QDir::Hidden)) {
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) continue;
    bool isNumber = false;
    // Only the part after the last dot counts: report.indd.002 gives 2, while report.indd.old is
    // no number and is skipped. With 1 and 3 taken the result is 2, so gaps are filled.
    const int number = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toInt(&isNumber);
    if (isNumber) taken.insert(number);
  }
  int next = 1;
  while (taken.contains(next)) ++next;
  return next;
}

void makeChanges(CInDesignDoc& document, xmlNode* request, const QString& language, const QString& activationFolder) {
  document.errorText.clear();
  const int resolution = previewResolution(elementAttribute(request, "zoom").value_or(QString()));
  const int rotation = elementAttribute(request, "rotation").value_or(QString()).toInt();
  document.saveChange = elementAttribute(request, "savechange").value_or(QString()) == QLatin1String("1");
  try {
    document.Open();
    if (!language.isEmpty()) {
      debugLog("CInDesignDoc::makeChanges setting language %s", language);
      setLanguageLayer(document, language);
    }
    // Reset only after the language layer is set, so undoChanges takes back just what is counted
    // from here on.
    document.changeCount = 0;
    document.pages.clear();
    debugLog("CInDesignDoc::makeChanges() starting making changes %s", document.path);
    std::uint64_t started = platform::tickCount();
    TextFrameChanges(document).changeTextBox(request);
    debugLog("CInDesignDoc::makeChanges() making changes to %s took %lu ms", document.path,
             static_cast<unsigned long>(platform::tickCount() - started));
    if (document.saveChange) {
      saveChanges(document, activationFolder);
      return;
    }
    started = platform::tickCount();
    savePreviews(document, document.previewPath, resolution, rotation);
    const std::uint64_t undoStarted = platform::tickCount();
    undoChanges(document);
    debugLog("CInDesignDoc::makeChanges() saving previews %s took %lu ms, undoing changes took %lu", document.path,
             static_cast<unsigned long>(undoStarted - started),
             static_cast<unsigned long>(platform::tickCount() - undoStarted));
  } catch (const InDesignError& e) {
    // The text is built before recoverFrom runs, because comErrorText names the last dispatch only
    // while the document is open.
    document.errorText = comErrorText(document, e);
    document.owner.recoverFrom(e);
  } catch (const CWException& e) {
    // Open leaves the details of its failure in errorText.
    if (document.errorText.isEmpty()) document.errorText = e.message();
  }
}

void writeActivation(CInDesignDoc& document, const QString& folder) {
  debugLog("CInDesignDoc::writeActivation() %s pages : %i", document.path, int(document.pages.size()));
  QString pageList;
  for (const pageRecord& page : document.pages) pageList += platform::formatText("%i:%s,", page.pageNumber, page.label);
  QString name = QFileInfo(document.path).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Issue.12.indd is cut to "Issue.12." with its last dot kept, and a name without a dot gets one;
  // the tick count that follows keeps the files of successive saves apart.
  name = dot < 0 ? name + QLatin1Char('.') : name.left(dot + 1);
  const QString file =
      platform::joinPath(folder, name + QString::number(platform::tickCount()) + QStringLiteral(".xml"));
  const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                       platform::formatText("<vandrelactivate type=\"indesign\" name=\"%s\"  newitemcode=\"%s\" path=\"%s\"/>",
                                            xmlEscapeCopy(document.fileName), xmlEscapeCopy(pageList),
                                            xmlEscapeCopy(document.path));
  // An empty folder is tested first, so nothing is written then. The document is already saved at
  // this point, so a failure only adds a warning.
  if (folder.isEmpty() || !writeActivationFile(file, text.toUtf8())) {
    document.warnings += platform::formatText("Could not create activation file %s, no pdf will be created", file);
  }
}

}  // namespace indesign
