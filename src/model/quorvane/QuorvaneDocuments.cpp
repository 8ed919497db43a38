/*
 * Takes a parsed document through the root checks and then down one of two paths. An update
 * replaces the project list with the workers suspended; other kinds are walked element by element
 * and handed to the quorvanepackages functions, which change files through this object. Both paths
 * hold the active-files lock while they change the model. The lists lock and this object's mutex
 * are taken inside it, so code that needs several of them has to keep that order.
 */
#include "model/quorvane/QuorvaneDocuments.h"

#include "app/Logs.h"
#include "app/MessageBox.h"
#include "app/cipher/Md5Crc.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/ProjectList.h"
#include "model/quorvane/QuorvanePackageElements.h"
#include "platform/GuiChannel.h"

#include <QFile>

namespace {

// GUI codes of a new project list.

}  // namespace

QuorvaneDocuments::QuorvaneDocuments(const QuorvaneDocumentParts& parts, QuorvaneDocumentHooks hooks)
    : parts_(parts), hooks_(std::move(hooks)) {}

QString QuorvaneDocuments::projectsDigest() const {
  std::lock_guard lock(mutex_);
  return projectsDigest_;
}

void QuorvaneDocuments::setProjectsDigest(const QString& digest) {
  std::lock_guard lock(mutex_);
  projectsDigest_ = digest;
}

void QuorvaneDocuments::setAwaitedPackageId(const QString& id) {
  std::lock_guard lock(mutex_);
  awaitedPackageId_ = id;
}

QString QuorvaneDocuments::awaitedPackageId() const {
  std::lock_guard lock(mutex_);
  return awaitedPackageId_;
}

int QuorvaneDocuments::read(const QByteArray& bytes, bool fromUpdate, File* metaFile) {
  const QuorvaneReply reply = QuorvaneReply::parse(bytes);
  return read(reply, bytes, fromUpdate, metaFile);
}

int QuorvaneDocuments::read(const QuorvaneReply& reply, const QByteArray& bytes, bool fromUpdate, File* metaFile) {
  if (!reply.parsed) {
    debugLog("QuorvaneDocuments::read unreadable document: %s", reply.error);
    return quorvaneUnreadable;
  }
  for (const QString& name : reply.ignored) {
    debugLog("QuorvaneDocuments::read element %s is not read in a document of type %s", name,
             reply.type.value_or(QStringLiteral("(none)")));
  }
  // Tested before the computer name and the type, so a document that fails here stops no workers
  // and changes no lists or files.
  if (!reply.authenticated()) return quorvaneNotAuthenticated;
  const QString computer = reply.root.attribute(QStringLiteral("computername")).value_or(QString());
  // An empty name on either side skips the comparison. A mismatch stops the workers and shows the
  // message, but the document is still applied.
  if (!computer.isEmpty() && !hooks_.computerName.isEmpty() && computer != hooks_.computerName) {
    if (hooks_.stopWorkers) hooks_.stopWorkers();
    MBOX("The computername (%s) that is connecting has changed from last time Quorvane communicated with this "
         "Vandrel user, old computername (%s).\nUnless this computer has been renamed please check that Vandrel is "
         "supposed to run from this computer",
         hooks_.computerName, computer);
  }
  if (!reply.type) return quorvaneNoType;
  if (reply.kind == QuorvaneDocumentKind::update) return readUpdate(reply, bytes, fromUpdate);
  int result = 0;
  {
    // The text changes that follow a PACKAGE reach the file it activated
    // before a worker can take that file on.
    const auto files = model().activeFiles().lock();
    // The package functions take the active-files lock again while it is held here, so it has to
    // be re-entrant for one thread.
    result = readElements(reply.root, metaFile);
  }
  // A repeated package takes precedence over the result that the document's type would give.
  if (result == quorvanePackagesRepeated) return result;
  return reply.kind == QuorvaneDocumentKind::package ? quorvanePackage : quorvaneOther;
}

int QuorvaneDocuments::readElements(const QuorvaneElement& parent, File* metaFile) {
  int result = quorvaneOther;
  for (const QuorvaneElement& element : parent.children) {
    if (element.is(u"packages")) {
      // The id is listed as received before its contents are applied. A packages element without
      // an id cannot be recognised as a repeat and is read each time.
      if (const auto id = element.attribute(QStringLiteral("packageid"));
          id && quorvanepackages::receiptKnown(parts_.receipts, *id)) {
        debugLog("QuorvaneDocuments: package %s was received before, skipped", *id);
        // One repeat decides the result of the whole level, yet the elements after it are still
        // applied.
        result = quorvanePackagesRepeated;
        continue;
      }
      if (readElements(element, metaFile) == quorvanePackagesRepeated) result = quorvanePackagesRepeated;
    } else if (element.is(u"PACKAGE")) {
      quorvanepackages::package(*this, element);
    } else if (element.is(u"PACKAGERECEIPT")) {
      quorvanepackages::packageReceipt(*this, element);
    } else if (element.is(u"replacement")) {
      quorvanepackages::replacement(*this, element);
    } else if (element.is(u"item")) {
      readElements(element, metaFile);
    } else if (element.is(u"item_property")) {
      quorvanepackages::itemProperty(element, metaFile);
    }
  }
  return result;
}

// The order matters: workers are suspended, the list is replaced, holders are moved to the new
// records, the follow-up checks run, and only then do the workers go on.
int QuorvaneDocuments::readUpdate(const QuorvaneReply& reply, const QByteArray& bytes, bool fromUpdate) {
  debugLog("readXML, QuorvaneElement");
  if (hooks_.suspendWorkers) hooks_.suspendWorkers();
  {
    // No file is processed against a half-built project list.
    auto files = model().activeFiles().lock();
    // Declared after the lock, so the old records are destroyed at the end of this block while the
    // lock is still held, and after repointProjects() has replaced the pointers to them.
    RetiredProjectList retired = applyProjectList(model(), reply);
    // Receipts may travel with a list too.
    for (const QuorvaneElement& element : reply.root.children) {
      if (element.is(u"PACKAGERECEIPT")) quorvanepackages::packageReceipt(*this, element);
    }
    {
      std::lock_guard lock(mutex_);
      // Taken over the bytes as received, so it does not depend on how Projects.XML is written
      // later.
      projectsDigest_ = md5OfBytes(bytes);
    }
    projectsLoaded_ = true;
    // Every holder of a project points at the new records before the checks.
    quorvanepackages::repointProjects(model(), waitFiles());
    // Skipped when the list comes from Projects.XML at start-up, so the file just read is not
    // written again.
    if (fromUpdate) afterNewList(bytes);
  }
  if (hooks_.resumeWorkers) hooks_.resumeWorkers();
  if (fromUpdate) {
    const platform::GuiChannelRef gui = platform::guiChannel();
    // Sent once the active-files lock is released and the workers are running again.
    gui.send(platform::GuiMessage::checkAndRefresh, nullptr);
    gui.send(platform::GuiMessage::redrawDiagram, nullptr);
    gui.send(platform::GuiMessage::showList, nullptr);
  }
  return quorvaneUpdate;
}

void QuorvaneDocuments::afterNewList(const QByteArray& bytes) {
  writelog("Retrieved new project file");
  // A failed write is only logged; the new list is already in the model, and the backup copy and
  // the checks still follow.
  if (!hooks_.projectsFile.isEmpty() && !writeProjectsFile(parts_.dataFileWriter, hooks_.projectsFile, bytes)) {
    writelog("Could not write new project file to disk, error: %s", qt_error_string(errno));
    writelog("Error writing project file to disk");
  }
  if (!hooks_.backupProjectsFile.isEmpty()) writeProjectsFile(parts_.dataFileWriter, hooks_.backupProjectsFile, bytes);
  if (hooks_.afterNewProjects) hooks_.afterNewProjects();
}

bool QuorvaneDocuments::loadProjectsFile() {
  QFile file(hooks_.projectsFile);
  if (hooks_.projectsFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // A readable document of another type also gives false, because only a project list counts as
  // loaded.
  return read(bytes, false) == quorvaneUpdate;
}
