// The `file` element of files.xml: one line per file in work.
#include "app/cipher/Base64.h"
#include "app/Logs.h"
#include "model/flow/ActionNodeBase.h"
#include "model/xml/CSave.h"
#include "model/settings/FilesXml.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/xml/XmlAttributes.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"
#include "platform/Paths.h"

namespace {

QString text(const XmlAttributes& element, const char* name) {
  return element.attribute(QString::fromLatin1(name)).value_or(QString());
}

bool flag(const XmlAttributes& element, const char* name) { return text(element, name) == QLatin1String("1"); }

// The leading decimal digits as an unsigned 64-bit number (as strtoull).
std::uint64_t unsignedValue(const QString& value) {
  const QStringView trimmed = QStringView(value).trimmed();
  qsizetype digits = 0;
  while (digits < trimmed.size() && trimmed[digits].isDigit()) ++digits;
  bool ok = false;
  const std::uint64_t number = trimmed.left(digits).toULongLong(&ok);
  return ok ? number : 0;
}

const char* queueWord(int state) {
  switch (state) {
    case fileReady:
    case fileProcessing: return "action";
    case fileCalculatingHash: return "calchash";
    case filePackageReady: return "message";
    case fileWaiting: return "wait";
    case fileUploadQueue: return "upload";
    case fileAwaitingReceipt: return "send";
    case fileRetryWait: return "retry";
    default: return nullptr;
  }
}

QString cleanedMessage(QString message) {
  for (QChar& c : message) {
    if (c == QLatin1Char('"')) c = QLatin1Char('\'');
    else if (c.unicode() < 32) c = QLatin1Char(' ');
  }
  return message;
}

FolderNode* folderOf(const templateType& fileTemplate) { return dynamic_cast<FolderNode*>(fileTemplate.parent); }

// What names the folder a queued upload delivers to across a restart: its
// path, with the server for a folder on one.
QString uploadTargetText(const FolderNode& folder) {
  if (!folder.isFtp()) return folder.path();
  return platform::formatText("ftp://%s:%u%s", folder.settings.ftphostname, unsigned(folder.settings.ftpport),
                              folder.path());
}

FolderNode* findUploadTarget(FlowModel& model, const QString& text) {
  std::lock_guard lock(model.foldersLock);
  for (const auto& folder : model.folders()) {
    if (uploadTargetText(*folder) == text) return folder.get();
  }
  return nullptr;
}

// The hot folder a file without template came from: the deepest folder of
// the templates whose path holds the file's folder. Without it a failed file
// belongs to no flow, and nothing wakes the worker that moves it out.
FolderNode* hotFolderHolding(const QString& fileFolder, const std::vector<templateType*>& templates) {
  FolderNode* found = nullptr;
  qsizetype longest = -1;
  for (const templateType* fileTemplate : templates) {
    FolderNode* folder = fileTemplate ? folderOf(*fileTemplate) : nullptr;
    if (!folder) continue;
    const QString path = platform::withTrailingSeparator(folder->path());
    if (path.size() > longest && fileFolder.startsWith(path)) {
      found = folder;
      longest = path.size();
    }
  }
  return found;
}

}  // namespace

void writeFileXml(CSave& out, const File& file) {
  if (!file.isWritable()) return;
  out.add("<file ");
  out.addAttribute(u"name", file.name);
  out.addAttribute(u"tempname", file.tempName.path());
  out.addAttribute(u"folder", file.folder);
  out.addAttribute(u"projectcode", file.projectCode);
  out.addAttribute(u"projectgroupcode", file.extras().projectGroupCode);
  out.add("hash=\"%s\" crc32=\"%u\" failfile=\"%s\"", xmlEscapeCopy(file.hash.text()), file.crc32, xmlEscapeCopy(file.failFile.path()));
  out.addBoolAttribute(u"movedtofail", file.movedToFail);
  out.addBoolAttribute(u"emailsent", file.extras().emailSent);
  out.addBoolAttribute(u"xmllogged", file.extras().xmlLogged);
  out.addBoolAttribute(u"Vandrelactivated", file.activated);
  out.addBoolAttribute(u"metaposted", file.extras().metaPosted);
  if (!file.extras().waitGuid.isNull()) out.add(" waitguid=\"%s\"", file.extras().waitGuid.toString());
  if (file.fileTemplate()) {
    out.add(" modified=\"%lli\" size=\"%llu\" page=\"%s\" iaction=\"%i\" projectid=\"%i\" templateid=\"%i\"",
            static_cast<long long>(file.modified), static_cast<unsigned long long>(file.size), xmlEscapeCopy(file.itemCode),
            file.actionIndex(), file.project->id, file.fileTemplate()->orderNumber);
    if (const QByteArray& actionsDone = file.failure().actionsDone; !actionsDone.isEmpty()) {
      QString notDone;
      for (int i = 0; i < file.actionIndex() && i < actionsDone.size(); ++i) {
        if (actionsDone[i] == 0) notDone += (notDone.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(i);
      }
      // Set apart by a blank: glued to the previous attribute it is not XML.
      if (!notDone.isEmpty()) out.add(" actionsnotdone=\"%s\"", notDone);
    }
    if (file.state() == fileWaiting) out.add(" waittype=\"%i\"", file.waitType);
    const FileExtras& rare = file.extras();
    if (!rare.statusCodeChange.isEmpty()) out.add(" statuscodechange=\"%s\"", base64::encode(rare.statusCodeChange));
    if (!rare.uploadName.isEmpty()) out.addAttribute(u"uploadname", rare.uploadName);
    if (!rare.packageName.isEmpty()) out.addAttribute(u"packagename", rare.packageName);
    if (file.state() == fileUploadQueue && rare.uploadTarget) out.addAttribute(u"uploadtarget", uploadTargetText(*rare.uploadTarget));
  } else {
    out.add(" fail=\"1\" failtext=\"%s\"", xmlEscapeCopy(cleanedMessage(file.failure().message)));
  }
  if (!file.guid.isEmpty()) out.add(" guid=\"%s\"", xmlEscapeCopy(file.guid));
  if (const char* word = queueWord(file.state())) {
    out.add(" queue=\"%s\"", word);
    if (file.state() == fileCalculatingHash) out.add(" hashFinishedType=\"%i\"", file.hashFinishedType);
  } else {
    out.add(" queue=\"error%i\"", file.state());
  }
  out.add(" time=\"%s\"", base64::encode(file.created.toBytes()));
  if (!file.extras().postData.isEmpty()) {
    out.add(" postdatalen=\"%u\" postdata=\"%s\"", file.extras().postDataLength, base64::encode(file.extras().postData));
  }
  // Read by this version only; older ones pass over the attributes.
  if (const InPlaceIdentity& inPlace = file.extras().inPlace; inPlace.known()) {
    out.add(" inplacedevice=\"%llu\" inplaceinode=\"%llu\" inplacectime=\"%lli\"",
            static_cast<unsigned long long>(inPlace.device), static_cast<unsigned long long>(inPlace.inode),
            static_cast<long long>(inPlace.changeTimeNs));
  }
  out.addLine("/>");
}

std::unique_ptr<File> readFileXml(const XmlAttributes& element, const std::vector<templateType*>& templates) {
  auto file = std::make_unique<File>();
  file->tempName = text(element, "tempname");
  file->name = text(element, "name");
  file->folder = text(element, "folder");
  file->projectCode = text(element, "projectcode");
  file->hash = text(element, "hash");
  file->icon = fileTypeIconIndex(file->name);
  file->crc32 = std::uint32_t(unsignedValue(text(element, "crc32")));
  file->size = unsignedValue(text(element, "size"));
  file->modified = leadingDecimal(text(element, "modified"));
  file->movedToFail = flag(element, "movedtofail");
  file->failFile = text(element, "failfile");
  file->guid = text(element, "guid");
  // The state the hash worker hands the file to; one that names no queue
  // (never written so) would leave the file standing still: the action worker.
  const qint64 afterHash = leadingDecimal(text(element, "hashFinishedType"));
  file->hashFinishedType = std::int16_t(afterHash >= 0 && afterHash < fileStateCount ? afterHash : qint64(fileReady));
  file->activated = flag(element, "Vandrelactivated");

  // The rare fields only for files that carry one (most carry none).
  const QString groupCode = text(element, "projectgroupcode");
  const QString uploadName = text(element, "uploadname");
  const QString packageName = text(element, "packagename");
  const bool emailSent = flag(element, "emailsent");
  const bool xmlLogged = flag(element, "xmllogged");
  const bool metaPosted = flag(element, "metaposted");
  const auto waitGuid = element.attribute(QStringLiteral("waitguid"));
  if (!groupCode.isEmpty() || !uploadName.isEmpty() || !packageName.isEmpty() || emailSent || xmlLogged ||
      metaPosted || waitGuid) {
    FileExtras& rare = file->editExtras();
    rare.projectGroupCode = groupCode;
    rare.uploadName = uploadName;
    rare.packageName = packageName;
    rare.emailSent = emailSent;
    rare.xmlLogged = xmlLogged;
    rare.metaPosted = metaPosted;
    if (waitGuid) rare.waitGuid.parse(*waitGuid);
  }

  if (const auto time = element.attribute(QStringLiteral("time"))) {
    file->created = SystemTime::fromBytes(base64::decodeExact(time->toLatin1()));
  } else {
    file->created = SystemTime::nowLocal();
  }
  if (const auto data = element.attribute(QStringLiteral("postdata"))) {
    FileExtras& rare = file->editExtras();
    rare.postData = base64::decodeExact(data->toLatin1());
    rare.postDataLength = std::uint32_t(unsignedValue(text(element, "postdatalen")));
  }

  // Missing in a file written by an older version: the file is then checked
  // only for being a regular file.
  if (const std::uint64_t inode = unsignedValue(text(element, "inplaceinode")); inode != 0) {
    file->editExtras().inPlace = {unsignedValue(text(element, "inplacedevice")), inode,
                                  leadingDecimal(text(element, "inplacectime"))};
  }

  if (flag(element, "fail")) {
    file->hotFolder = hotFolderHolding(file->folder, templates);
    file->project = &FlowModel::nullProject;
    file->setText(text(element, "failtext"), false);
    return file;
  }

  const qint64 templateId = leadingDecimal(text(element, "templateid"));
  if (templateId < 1 || templateId > qint64(templates.size())) {
    // Kept as a failed file, so that it is shown and can be dealt with.
    writelog("File : %s%s names template %lli, which does not exist; kept as a failed file", file->folder,
             file->name, static_cast<long long>(templateId));
    file->hotFolder = hotFolderHolding(file->folder, templates);
    file->project = &FlowModel::nullProject;
    file->editFailure().message = platform::formatText("The template of this file (number %lli) no longer exists",
                                         static_cast<long long>(templateId));
    return file;
  }
  templateType* const fileTemplate = templates[std::size_t(templateId - 1)];
  // The links intake gave the file: its template's folder is the hot folder
  // it arrived in (zip folder mode, wakes after a failure, its folder checks).
  file->hotFolder = folderOf(*fileTemplate);
  const qint64 actionIndex = leadingDecimal(text(element, "iaction"));
  const int actions = int(fileTemplate->actions().size());
  if (actionIndex < 0 || actionIndex >= actions) {
    // Never written so (a finished file is left out): an edited line. Taken
    // as it stands, the file would leave work as finished without its
    // remaining actions; as a failed file it goes to its fail folder.
    writelog("File : %s%s names action %lli of a template with %i actions; kept as a failed file", file->folder,
             file->name, static_cast<long long>(actionIndex), actions);
    file->project = &FlowModel::nullProject;
    file->editFailure().message = platform::formatText("The action of this file (number %lli) no longer exists",
                                         static_cast<long long>(actionIndex));
    return file;
  }
  file->setFileTemplate(fileTemplate);
  file->setActionIndex(int(actionIndex));
  // The check against the template sets it again; until then the file keeps it.
  file->itemCode = text(element, "page");

  const QString queue = text(element, "queue");
  if (queue == QLatin1String("send")) file->setState(fileAwaitingReceipt);
  else if (queue == QLatin1String("wait")) file->setState(fileWaiting);
  else if (queue == QLatin1String("message")) file->setState(filePackageReady);
  else if (queue == QLatin1String("upload")) file->setState(fileUploadQueue);
  else if (queue == QLatin1String("calchash")) file->setState(fileCalculatingHash);
  else file->queueForWorker();

  if (const auto wait = element.attribute(QStringLiteral("waittype"))) {
    file->waitType = int(leadingDecimal(*wait));
    if (file->waitType == waitTimed || file->waitType == waitCustomProject) file->setState(fileReady);
    else if (file->waitType == waitOwnText) file->setState(fileConvertQueue);
  } else if (flag(element, "uploadfinished")) {
    file->waitType = waitUploadConfirmation;
  }

  if (const auto notDone = element.attribute(QStringLiteral("actionsnotdone"))) {
    QByteArray& actionsDone = file->editFailure().actionsDone;
    actionsDone = QByteArray(actions, '\0');
    for (int i = 0; i < actions && i < file->actionIndex(); ++i) actionsDone[i] = 1;
    for (const QString& part : notDone->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const qint64 index = leadingDecimal(part);
      if (index >= 0 && index < actions) actionsDone[qsizetype(index)] = 0;
    }
  }
  if (const auto change = element.attribute(QStringLiteral("statuscodechange"))) {
    QByteArray bytes = base64::decodeExact(change->toLatin1());
    if (bytes.size() != actions) {
      debugLog("File : %s%s statuscodechange holds %i bytes for %i actions", file->folder, file->name,
               int(bytes.size()), actions);
    }
    bytes.resize(actions, '\0');
    file->editExtras().statusCodeChange = bytes;
  }
  if (file->state() == fileUploadQueue) {
    const ActionNodeBase* action = file->getCurrentAction();
    const FolderNode* target = action ? action->folderLinks().destination : nullptr;
    // A distribution or an alternative destination chose a folder other than
    // the action's own: the upload goes there after the restart too.
    if (const auto chosen = element.attribute(QStringLiteral("uploadtarget"))) {
      FolderNode* folder = findUploadTarget(fileTemplate->ownModel(), *chosen);
      if (!folder) {
        writelog("File : %s%s was to be uploaded to %s, which the settings no longer hold; its action runs again",
                 file->folder, file->name, *chosen);
        file->queueForWorker();
        return file;
      }
      file->editExtras().uploadTarget = folder;
      target = folder;
    }
    if (action && action->kind() == actionUploadQuorvane) file->uploadKind = 0;
    else if (target && target->isFtp()) file->uploadKind = 1;
    else file->uploadKind = 2;
  }
  return file;
}
