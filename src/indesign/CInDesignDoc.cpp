/*
 * Carries one InDesign document from opening to closing and collects, as warnings, what is wrong
 * with its fonts and links. Open() has the owner free memory first, opens the file, sets its units
 * and reads pages and layers; fonts and links are checked on every call, also for a document
 * already open. Errors that mean a lost application go to the owner's recoverFrom(). lastUse and
 * errorText steer the owner's idle check and its choice of documents to open.
 */
#include "indesign/CInDesignDoc.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "indesign/CInDesign.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace indesign;

namespace {

// The start of a link path on a Mac volume.
const QString volumesPrefix = QStringLiteral("/Volumes/");

QString errorDetails(const InDesignError& e) {
  return platform::formatText("%lu error %s %s %s", static_cast<unsigned long>(e.code()), e.description(), e.source(),
                              hresultText(e.code()));
}

}  // namespace

// Replaces the characters codeStart to codeEnd, both included, and swaps the extension.
// "Mag_000_DE.indd" with 4, 6, label "12" and "pdf" gives "Mag_12_DE.pdf". With a negative
// codeStart nothing is removed and the label goes in front. An empty replacement counts as given;
// only a missing one takes the label.
QString pageRecord::makeFileName(const QString& targetFolder, const QString& file, int codeStart, int codeEnd,
                                 const QString& extension, const std::optional<QString>& replacement) const {
  QString name = file;
  if (codeStart >= 0 && codeEnd >= codeStart && codeStart < name.size()) name.remove(codeStart, codeEnd - codeStart + 1);
  // Held to the length of the name, because QString::insert fills a gap beyond the end with
  // spaces.
  name.insert(std::min<qsizetype>(std::max(codeStart, 0), name.size()), replacement.value_or(label));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot > 1) name.truncate(dot);
  return targetFolder + name + QLatin1Char('.') + extension;
}

CInDesignDoc::CInDesignDoc(CInDesign& documentOwner, QString documentPath)
    : owner(documentOwner), path(std::move(documentPath)), lastUse(platform::tickCount()) {}

CInDesignDoc::~CInDesignDoc() {
  debugLog("CInDesignDoc::~CInDesignDoc %s", path);
  if (document_) Close(saveOnClose);
}

QString CInDesignDoc::versionComment() const {
  // The quotes keep the name literal; without them its letters a and d would be read as date
  // fields.
  return QDateTime::currentDateTime().toString(QStringLiteral("'Vandrel 'yyyy-MM-dd HH:mm:ss"));
}

void CInDesignDoc::Open() {
  warnings.clear();
  const std::uint64_t started = platform::tickCount();
  lastUse = started;
  if (!document_) {
    owner.CheckResourceUse();
    lastDispatch = platform::formatText("CInDesignDoc::Open() %s", path);
    try {
      document_ = owner.application().open(path, false);
    } catch (const InDesignError& e) {
      // A set errorText keeps openWaitingDocuments() from trying this document again.
      errorText = QStringLiteral("Could not open document : error ") + errorDetails(e);
      lastComError = e.code();
      owner.recoverFrom(e);
      throwAt(path, "Could not open indesign document");
    }
    lastComError = 0;
    const IdPreferences view = document_->viewPreferences();
    view.set("ptin", 72.0);
    view.setCode("hunt", idcode::points);
    view.setCode("vunt", idcode::points);
    view.setCode("RCtp", idcode::spreadOrigin);
    pageCount = document_->pages().count();
    debugLog("CInDesignDoc::Open() %s took %lu", path, static_cast<unsigned long>(platform::tickCount() - started));
    // A reopened document (after a failed change request) lists its layers once.
    layerNames.clear();
    const IdCollection<IdLayer> layers = document_->layers();
    // Counted down, so layerNames begins with the last layer of the collection.
    for (int i = layers.count(); i >= 1; --i) layerNames.append(layers.item(i).name());
  }
  checkFonts();
  checkLinks();
  debugLog("CInDesignDoc::Open() %s warnings %s", path, warnings);
  // Set again because opening can take long; idle time counts from here.
  lastUse = platform::tickCount();
}

void CInDesignDoc::checkLinks() {
  const IdCollection<IdLink> links = document_->links();
  const std::shared_ptr<const InDesignSettings> macPaths = owner.settings();
  QStringList reported;
  for (int i = links.count(); i >= 1; --i) {
    const IdLink link = links.item(i);
    std::uint32_t status = link.status();
    const QString linkPath = link.filePath();
    if ((status == idcode::linkMissing || status == idcode::linkOutOfDate) && linkPath.startsWith(volumesPrefix)) {
      // The prefix is the volume with its slash: "/Volumes/Ads/x/a.tif" gives "/Volumes/Ads/".
      // Mapped to "/mnt/ads/", the new path is "/mnt/ads/x/a.tif". The mapped folder needs its own
      // closing separator, as none is added.
      const qsizetype slash = linkPath.indexOf(QLatin1Char('/'), volumesPrefix.size());
      const QString prefix = slash < 0 ? linkPath : linkPath.left(slash + 1);
      const textBufferStruct* mapping = nullptr;
      // Searched from the end, so of two entries for the same volume the later one counts.
      for (auto entry = macPaths->macPaths.rbegin(); entry != macPaths->macPaths.rend(); ++entry) {
        if (entry->macPath == prefix) {
          mapping = &*entry;
          break;
        }
      }
      if (!mapping) {
        debugLog("CInDesignDoc::Open() trying to relink %s but macpath %s not found in Vandrel options", linkPath, prefix);
      } else {
        const QString newPath = mapping->windowsPath + linkPath.mid(prefix.size());
        if (!QFileInfo(newPath).isFile()) {
          debugLog("CInDesignDoc::Open() trying to relink %s to %s but the latter was not found", linkPath, newPath);
        } else {
          try {
            link.relink(newPath);
            debugLog("CInDesignDoc::Open() %x relink %s to %s", 0u, linkPath, newPath);
          } catch (const InDesignError& e) {
            debugLog("CInDesignDoc::Open() %x relink %s to %s", e.code(), linkPath, newPath);
          }
          // Read again, since a relinked file may be in order now or still need the update below.
          status = link.status();
        }
      }
    }
    if (status == idcode::linkOutOfDate) {
      try {
        link.update();
      } catch (const InDesignError& e) {
        debugLog("CInDesignDoc::Open() link update %s failed %x", link.name(), e.code());
      }
      status = link.status();
    }
    const bool bad = status == idcode::linkMissing || status == idcode::linkOutOfDate;
    const QString name = link.name();
    if (bad && !reported.contains(name, Qt::CaseInsensitive)) {
      reported.append(name);
      warnings += platform::formatText("Link '%s' is %s. ", name,
                                       status == idcode::linkMissing ? "missing" : "out of date");
    } else if (status == idcode::linkEmbedded) {
      debugLog("CInDesignDoc::Open() link %s embedded", name);
    }
    if (bad) debugLog("CInDesignDoc::Open() link %s path %s", name, linkPath);
  }
}

// Collects library files for the missing fonts, copies them to InDesign's folder, has InDesign
// read it again and then asks for each status anew. The warnings rest on that last answer, not on
// whether a copy worked; without a library they are all that happens.
void CInDesignDoc::checkFonts() {
  CFontList* library = owner.fontList();
  const IdCollection<IdFont> fonts = document_->fonts();
  QStringList files;
  bool anyMissing = false;
  bool folderScanned = false;
  const int count = fonts.count();
  for (int i = 1; i <= count; ++i) {
    const IdFont font = fonts.item(i);
    if (font.status() == idcode::fontInstalled) continue;
    anyMissing = true;
    if (!library) continue;
    const QString postScriptName = font.postScriptName();
    const QString name = font.name();
    const QString family = font.family();
    const auto lookUp = [&] {
      if (postScriptName.isEmpty()) {
        return library->findByFullnameName(name, files) || library->findByPSName(name, files) ||
               library->findByPSName(family, files);
      }
      return library->findByPSName(postScriptName, files);
    };
    // The document's own fonts are added at the first miss and at most once per check; later fonts
    // find them in the library.
    if (!lookUp() && !folderScanned) {
      folderScanned = true;
      library->processLocalFolder(QFileInfo(path).absolutePath() + QLatin1Char('/'));
      lookUp();
    }
  }
  if (!anyMissing) return;
  bool copied = false;
  // Goes backwards so that of two files with the same name the one found first is copied last and
  // stays.
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    const QString target = owner.programFontsFolder() + QFileInfo(*file).fileName();
    // QFile::copy does not overwrite, so an older copy has to go first.
    QFile::remove(target);
    if (QFile::copy(*file, target)) {
      debugLog("CInDesignDoc::checkFonts copied font from %s to %s", *file, target);
      copied = true;
    } else {
      debugLog("CInDesignDoc::checkFonts copied font failed (%lu) from %s to %s", static_cast<unsigned long>(errno), *file,
               target);
    }
  }
  if (copied) {
    // The font-change broadcast to the system's windows has no counterpart
    // here: InDesign is told to read its fonts folder again.
    try {
      owner.application().updateFonts();
      lastResult = 0;
    } catch (const InDesignError& e) {
      lastResult = e.code();
    }
  }
  for (int i = 1; i <= count; ++i) {
    const IdFont font = fonts.item(i);
    if (font.status() != idcode::fontInstalled) {
      warnings += platform::formatText("Font %s (%s) not installed. ", font.postScriptName(), font.name());
    }
  }
}

// Does not pass InDesign errors on, so the destructor can call it. After a server fault the handle
// is dropped without a call. If closing fails but the connection holds, document_ stays set and
// the document counts as open.
void CInDesignDoc::Close(bool save) {
  debugLog("CInDesignDoc::Close %s", path);
  if (lastComError == hresult::serverFault || !document_) {
    document_.reset();
    return;
  }
  try {
    document_->close(save ? idcode::yes : idcode::no, path, versionComment(), save);
    document_.reset();
  } catch (const InDesignError& e) {
    debugLog("CInDesignDoc::Close InDesign COM error %s", errorDetails(e));
    // A document of an application that is gone cannot stay open.
    if (owner.recoverFrom(e)) document_.reset();
  }
}

// Needs an open document. An empty target saves to the document's own path, and errors go to the
// caller.
void CInDesignDoc::saveIndesign(const QString& target) {
  debugLog("CInDesignDoc::saveIndesign %s", target);
  document_->save(target.isEmpty() ? path : target, false, versionComment(), false);
}
