/*
 * Turns a file and its "kv" settings into one publication request, posts it to Quorvane and logs
 * it. doAction first has publication() work out all the values, so a bad file name or setting
 * throws before anything is sent. The settings come from the matching prefix list entry when such
 * a list is in use, otherwise from the action's own attributes. Only after a successful post is
 * the temporary file removed and the log line written; a failed post sends the file to retry.
 */
#include "actions/korvenda/AKorvendaPublish.h"

#include "actions/ActionFactory.h"
#include "actions/korvenda/KorvendaPublication.h"
#include "actions/korvenda/KorvendaSettings.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/processing/Retry.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/CSave.h"
#include "platform/Paths.h"

#include <QFile>

namespace actions {

AKorvendaPublish::AKorvendaPublish() : ActionNode(kindInfo(actionPublish), false) {}

void AKorvendaPublish::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  // The attributes are kept as raw text and parsed per file in settingsFor, so writeAttributes can
  // give back even those that korvendaStruct doesn't know.
  korvenda = a.takeWhere([](const QString& name) { return name.startsWith(QLatin1String("kv")); });
}

unsigned AKorvendaPublish::writeAttributes(CSave& out) const {
  // The namespace is needed here: the plain name would find this member function, which hides the
  // free one.
  actions::writeAttributes(out, korvenda);
  return 0;
}

namespace {

// An empty text means "not used", which keeps a switched-off id apart from an id of 0, written as
// "0".
QString idText(bool use, int id) { return use ? QString::number(id) : QString(); }

}  // namespace

korvendaStruct AKorvendaPublish::settingsFor(const File& file) const {
  if (!destinationListInUse()) return korvendaStruct::fromAttributes(korvenda);
  // No matching entry fails the file with the prefix list's error.
  const auto entry = destinationPrefixes->findMatch(file, nullptr, true, nullptr);
  return korvendaStruct::fromAttributes(entry->targetSettings);
}

KorvendaPublication AKorvendaPublish::publication(const File& file, const QDateTime& now) const {
  const ProjectType& project = *file.project;
  if (!project.hasPages()) throwFail("Project must have custom view project '%s' does not", project.name);
  const korvendaStruct settings = settingsFor(file);
  KorvendaPublication p;
  p.title = file.expandVariables(settings.title, true, false);
  if (settings.useExtractTitle) {
    QString title;
    if (!settings.titlePosition.apply(file.name, title)) throwFail("Could not extract $title variable from filename");
    // Replaced after expandVariables has run, so variable-like text that comes from the file name
    // is not expanded in turn.
    p.title.replace(QStringLiteral("$title"), title);
  }
  if (settings.useExtractLanguage) {
    QString language;
    if (!settings.languagePosition.apply(file.name, language)) throwFail("Could not extract language from filename");
    // Upper case comes first because the codes are stored that way: "de" in a file name passes as
    // "DE".
    language = language.toUpper();
    if (!korvendaLanguages().contains(language)) throwFail("Illegal language identifier '%s' in filename", language);
    p.language = language;
  } else {
    // value() gives an empty text for an index outside the list, where operator[] would be out of
    // bounds.
    p.language = korvendaLanguages().value(settings.language);
  }
  QStringList pages;
  // Pages count from 1: a project of three pages gives "1,2,3".
  for (int n = 1; n <= project.countPages(); ++n) pages << QString::number(n);
  p.pages = pages.join(u',');
  p.projectName = project.name;
  p.projectCode = file.projectCode;
  // The project group of the model that holds the action (one in no tree
  // yet knows none).
  if (FlowModel* model = flowModel()) {
    // The lock covers the search and the copying of id and name, so no group pointer is used after
    // it is released. Without a match the group id stays 0 and the name empty.
    std::lock_guard lock(model->quorvaneListsLock);
    for (const auto& group : model->projectGroups) {
      if (group->id != project.project_group_id) continue;
      p.groupId = group->id;
      p.groupName = group->name;
      break;
    }
  }
  QDateTime publishAt = now;
  if (settings.publishFrom.type != timestampStruct::immediately) {
    publishAt = settings.publishFrom.extract(file.name, now);
    p.from = formatMinuteTime(publishAt);
  }
  if (settings.removeAt.type != timestampStruct::immediately) {
    // Removal counts from the publishing time, not from now: with publishing on Friday at 09:00, a
    // removal at hour 8 on any day falls on Saturday at 08:00.
    p.till = formatMinuteTime(settings.removeAt.extract(file.name, publishAt));
    if (settings.deleteOnUnpublish) p.deleteAt = p.till;
  }
  p.vectorize = settings.vectorize;
  p.skinId = idText(settings.useSkin, settings.skinId);
  p.staticLinkId = idText(settings.useStaticLink, settings.staticLinkId);
  p.groupIdText = idText(settings.useGroup, settings.groupId);
  p.displayArchive = settings.displayArchive;
  p.displayIntoArchive = settings.displayIntoArchive;
  return p;
}

bool AKorvendaPublish::doAction(File& file, ActionEnvironment& /*environment*/) {
  debugLog("processAction %s file: %s%s action nr : %i %x", "AKorvendaPublish", file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  const KorvendaPublication p = publication(file, QDateTime::currentDateTime());
  const std::shared_ptr<QuorvaneClient> client = ownModel().quorvaneClient();
  if (!client) throwW("No Quorvane server is set, %s cannot be posted", postKindName(postPublishDummy));
  const QString document = publicationDocument(client->settings().importNamespace, p);
  // The temporary file is still in place on this path, so the retry has it to work with. The list
  // lock is held while the file changes over.
  if (!QuorvanePoster(*this).postDocument(document, file, postPublishDummy, false)) {
    ActiveFilesLock lock = lockListOf(file);
    switchToRetry(file);
    return false;
  }
  // From here on the request has been posted, so a failed deletion or log entry is only reported
  // and the action still succeeds. A copy action leaves the temporary file alone.
  if (!isCopy && !file.tempName.isEmpty() && QFile::exists(file.tempName) && !QFile::remove(file.tempName)) {
    debugLog("could not delete temporary file %s after the publication", file.tempName);
  }
  const QString log = platform::joinPath(platform::programFolder(), QStringLiteral("publishkorvenda.log"));
  if (!appendPublicationLog(log, p)) writelog("Could not open log %s", log);
  return true;
}

}  // namespace actions
