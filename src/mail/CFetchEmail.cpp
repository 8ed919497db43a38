/*
 * Polls a POP3 mailbox for one hot folder and turns each mail into files there: attachments, mail
 * text, XML metadata or the mail whole. go() runs fetchMail on a timer and test() runs it once for
 * a dialog; fetchMail opens sessions, and each mail passes through handleMail, planParsedMail and
 * deliver. Planning decides names and contents, while deliver stages those files under hidden
 * names and renames them together. The Check record carries the state of one run (journal, ids
 * tried, deletions asked for, current mail) between these steps. Scheduled runs delete a mail from
 * the server, and do so once its delivery is recorded.
 */
#include "mail/CFetchEmail.h"

#include "actions/import/QuorvaneImportDocument.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "mail/FetchNames.h"
#include "io/StagedFiles.h"
#include "mail/MailException.h"
#include "model/flow/AtlRegex.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/xml/KeptXml.h"
#include "model/xml/XmlText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/GuiChannel.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"
#include "platform/TextCodec.h"
#include "platform/TimeFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

using namespace fetchnames;

namespace {

// Marks the errors set by a mail check, so that a later clean check clears its own kind and leaves
// other errors of the folder standing.
constexpr int folderErrorMail = 6;
constexpr std::uint64_t mailSpacingMs = 980;
constexpr std::size_t timeTextLimit = 260;

// Hot and target folders are written and read by others too: every file
// goes through the safe writer, with the delivery mode.
bool writeWhole(const QString& path, const QByteArray& bytes) { return platform::writeDelivery(path, bytes); }

// `text` is taken by value because QString::replace changes it in place; the caller's pattern
// stays as it was.
QString replaceMailFields(QString text, const QString& from, const QString& subject) {
  return text.replace(QLatin1String("$from"), from).replace(QLatin1String("$subject"), subject);
}

// A part chosen for saving: its number among the mail's attachments and name.
struct Selected {
  // Index into the parsed mail's attachments, not into the list of chosen parts: the filter may
  // have left some out.
  std::size_t part;
  QString name;
  QString extension;
  // Empty until the naming loop in planParsedMail fills it in.
  QString target;
};

}  // namespace

// The initializers read the member environment_, since the parameter has been moved from;
// environment_ must therefore be declared before connection_ in the class, as members are
// initialized in that order.
CFetchEmail::CFetchEmail(FolderNode& folder, MailEnvironment environment, FetchUse use)
    : CVandrelThread(QStringLiteral("CFetchEmail"), shortStopTimeout),
      folder_(folder),
      environment_(std::move(environment)),
      connection_(use == FetchUse::dialog ? dialogConnected_ : environment_.runState->processingRunning) {
  connection_.setSecurity(environment_.security);
  connection_.setReplyTimeout(environment_.replyTimeoutMs);
  display_.hotFolder = &folder_;
  display_.setState(fileDownloading);
}

// The stop is marked before the connection is aborted, so a run that takes
// the abort back as it begins (go) sees the stop instead.
bool CFetchEmail::stop(bool wait) {
  // Called with false so that it does not wait here: the worker may sit in a network read that
  // ends with the abort on the next line.
  CVandrelThread::stop(false);
  connection_.abort();
  return !wait || checkStopped();
}

// Checks the mailbox until processing ends or a stop is asked for. The interval is read again on
// each pass, so a changed setting counts from the next check on, and a negative one is taken as 0.
void CFetchEmail::go() {
  debugLog("CFetchEmail starting for %s", folder_.path());
  connection_.clearAbort();
  while (environment_.runState->processingRunning.load() && !stopRequested()) {
    const std::uint64_t checkStart = platform::tickCount();
    const auto interval = std::uint64_t(std::max(environment_.pollInterval(), 0));
    // The folder's tooltip counts down to the next check from here.
    folder_.nextMailCheckTick = checkStart + interval;
    check();
    const std::uint64_t took = platform::tickCount() - checkStart;
    // The interval runs from start to start of the checks: with 5000 ms and a check that took
    // 1200, the wait is 3810; a check that took 7000 leaves just the 10 ms, which also keep an
    // interval of 0 from spinning.
    const std::uint64_t wait = (took < interval ? interval - took : 0) + 10;
    if (waitEvents({&stopEvent()}, std::uint32_t(std::min<std::uint64_t>(wait, 0xFFFF'FFF0))) !=
        platform::Event::timedOut) {
      break;
    }
  }
}

// The lock is held just while the attributes are read into a separate settings object, so the slow
// network work that follows does not block others who use the folders.
std::optional<emailReceiveStruct> CFetchEmail::folderSettings() const {
  std::lock_guard lock(environment_.model->foldersLock);
  if (!emailReceiveStruct::isPresentIn(folder_.keptAttributes)) return std::nullopt;
  emailReceiveStruct settings;
  settings.readXML(folder_.keptAttributes);
  return settings;
}

// Settings are read anew for each check, so an edit takes effect without restarting the worker; a
// folder without mail settings is passed over silently.
void CFetchEmail::check() {
  if (const auto settings = folderSettings()) fetchMail(*settings, FetchMode::schedule, {});
}

// Gives the text for the dialog to show: empty when the run met no failure, otherwise the first
// one reported.
QString CFetchEmail::test(FetchMode mode, const QStringList& files) {
  const auto settings = folderSettings();
  if (!settings) return platform::formatText("The folder %s does not fetch mail", folder_.path());
  return test(*settings, mode, files);
}

QString CFetchEmail::test(const emailReceiveStruct& settings, FetchMode mode, const QStringList& files) {
  // An abort left from an earlier stop() would otherwise carry over into this run.
  connection_.clearAbort();
  return fetchMail(settings, mode, files);
}

// Runs one whole check or dialog test. The mail and CWException failures caught below become one
// report, after which the display, the subfolder and the connection are cleaned up whether the
// fetch succeeded or not. Returns the first text reported, empty when there was none.
QString CFetchEmail::fetchMail(const emailReceiveStruct& settings, FetchMode mode, const QStringList& files) {
  QString shown;
  std::optional<FetchJournal> journal;
  Check check{settings, mode, nullptr, {}, {}, {}, {}, {}, {}};
  // The worker's own check sets the folder's error; a dialog shows the text.
  check.report = [&](const QString& text) {
    if (mode == FetchMode::schedule) folder_.setFolderError(text, folderErrorMail);
    if (shown.isEmpty()) shown = text;
  };
  // A dialog's button tests the mailbox whether processing runs or not.
  check.goesOn = [&] {
    return (mode != FetchMode::schedule || environment_.runState->processingRunning.load()) && !stopRequested();
  };
  QString failure;
  try {
    // Tested before anything is connected, so a bad pattern fails the run once instead of once per
    // mail. An empty pattern means no filter.
    if (!settings.attachmentRegexp.isEmpty() && !AtlRegex(settings.attachmentRegexp).isValid()) {
      throwW("Could not parse regular expression for filename attachment %s", settings.attachmentRegexp);
    }
    if (mode == FetchMode::schedule && !environment_.journalFolder.isEmpty()) {
      QStringList ownFolders{folder_.path()};
      // requiredFolder throws when the attachments folder is gone, so the mailbox is not even
      // contacted then and its mails stay where they are.
      if (settings.enableAttachmentsFolder) ownFolders << requiredFolder(settings.attachmentsFolderId, "attachments").path();
      journal.emplace(environment_.journalFolder, settings.userName, settings.server, settings.port, ownFolders);
      // What a killed run left is settled before the first session, because that session asks the
      // journal which mails were delivered already.
      journal->recover();
      // A plain pointer into the local optional, which is declared before `check` and so outlives
      // it.
      check.journal = &*journal;
    }
    if (mode == FetchMode::openEml) {
      const int count = int(files.size());
      debugLog("fetchMail %s contains %i mails", settings.server, count);
      for (int i = 1; i <= count; ++i) {
        handleMail(check, i, count, files);
        // rmdir removes only an empty folder: a subfolder that received files stays, one that was
        // made for nothing goes.
        if (!check.mail.subfolder.isEmpty()) QDir().rmdir(check.mail.subfolder);
      }
    } else {
      // One session per pass, repeated while the last one left mails untouched. check.tried lives
      // across the passes, which is what makes them come to an end.
      while (fetchSession(check) && check.goesOn()) {
      }
    }
  } catch (const CKWDPOP3Exception& e) {
    debugLog("emailReceiveStruct::fetchMail catch (CKWDPOP3Exception *e) %s %lu", e.errorText(), e.result());
    maillog("Error getting mail %s (last response: %s) %lu", e.errorText(), connection_.lastReply(), e.result());
    failure = e.errorText();
  } catch (const MailException& e) {
    maillog("Error getting mail %s (last response: %s) %lu", e.errorText(), connection_.lastReply(), e.result());
    failure = e.errorText();
  } catch (const CWException& e) {
    failure = platform::formatText("pop3 %s (%lu)", e.message(), std::uint64_t(e.systemError()));
    maillog("Error getting mail 2 %s", failure);
  }
  if (!failure.isEmpty()) {
    check.report(failure);
    // A failure the stop caused (its cancel ends the reply wait) is no failure of the mailbox.
    if (mode == FetchMode::schedule && check.goesOn()) logMailboxFailure(settings.server, failure);
  }
  if (mode == FetchMode::schedule) {
    display_.bytesDone = 0;
    clearfile();
    hideMailProgress();
  }
  // An exception out of the session, for example from deleteMessage, skips the rmdir that follows
  // each mail there; this one makes up for it.
  if (!check.mail.subfolder.isEmpty()) QDir().rmdir(check.mail.subfolder);
  if (connection_.isConnected()) {
    try {
      // POP3 removes messages marked for deletion only when the session ends with QUIT, so even
      // after a failure the session is closed in form: the mails delivered before the failure then
      // do go.
      endSession(check);
    } catch (const MailException& e) {
      maillog("Disconnect error getting mail %s", e.errorText());
      if (mode != FetchMode::schedule && shown.isEmpty()) shown = e.errorText();
      try {
        // The second try is made with false after the regular ending failed; if that fails too,
        // there is nothing left to do but log it.
        connection_.disconnect(false);
      } catch (const MailException&) {
        debugLog("emailReceiveStruct::fetchMail disconnect error 3");
      }
    } catch (const CWException& e) {
      // A stop clears the connected flag while QUIT's reply is read: the
      // connection is closed all the same, and the stop is no failure.
      debugLog("emailReceiveStruct::fetchMail disconnect %s", e.message());
    }
  }
  // A mail that never got parsed is still kept when backups are on.
  const Mail& mail = check.mail;
  // A parsed mail was backed up by planParsedMail already. Here sender and subject are unknown, so
  // $from and $subject in the backup name are replaced by nothing.
  if (settings.enableBackup && !mail.parsed && !mail.bytes.isEmpty()) {
    try {
      backUp(settings, mail, {}, {});
    } catch (const CWException& e) {
      maillog("Error getting mail 2 %s", e.message());
    }
  }
  // A check without any report ends the current failure: the next one is logged again even if its
  // text is the same.
  if (mode == FetchMode::schedule && shown.isEmpty()) {
    loggedFailure_.clear();
    if (folder_.errorType.load() == folderErrorMail) folder_.clearFolderError();
  }
  return shown;
}

void CFetchEmail::logMailboxFailure(const QString& server, const QString& text) {
  // Once while it lasts: a mailbox is polled every few seconds.
  if (text == loggedFailure_) return;
  // Only the latest text is remembered, so failures A, A, B, A give three log lines; a clean check
  // empties it.
  loggedFailure_ = text;
  writelog("Could not fetch mail from %s for %s: %s", server, folder_.path(), text);
}

// Handles one connection's worth of mails and returns true when the mailbox holds more than one
// session may fetch, so that the caller opens another.
bool CFetchEmail::fetchSession(Check& check) {
  const emailReceiveStruct& settings = check.settings;
  connection_.connect(settings.server, settings.userName, settings.password, settings.port, 0, settings.SSL);
  int count = 0;
  std::uint64_t bytes = 0;
  connection_.getMailboxStatus(count, bytes);
  debugLog("fetchMail %s contains %i mails", settings.server, count);
  QStringList ids;
  // The ids are gathered before any deletion. Message numbers stay fixed within a POP3 session,
  // deletions included, so ids[i - 1] belongs to message i throughout the loop.
  for (int i = 1; i <= count; ++i) ids << connection_.getMessageUid(i);
  // Ids the server no longer lists are dropped, which keeps the journal from growing without end.
  if (check.journal) check.journal->keepOnly(ids);
  int fetched = 0;
  bool more = false;
  for (int i = 1; i <= count && check.goesOn(); ++i) {
    const QString& id = ids[i - 1];
    // Delivered before a session that broke off, or before a kill: only its deletion is left.
    if (check.journal && check.journal->isHandled(id)) {
      debugLog("CFetchmail::fetchmail : deleting %i, delivered before", i);
      connection_.deleteMessage(i);
      check.deleted << id;
      // The mail is not downloaded again, so subject and sender for the log line in endSession
      // come from the journal.
      check.names[id] = check.journal->logged(id);
      continue;
    }
    // Mails that failed, and those a dialog fetched, stay on the server and are listed again in
    // the next session. Without this test that session would fetch the same ones and never reach
    // the rest.
    if (check.tried.contains(id)) continue;
    // Tested before a further fetch, so a mailbox with exactly mailsPerSession new mails does not
    // cause another session. Mails skipped above do not count.
    if (fetched == mailsPerSession) {
      more = true;
      break;
    }
    ++fetched;
    check.tried.insert(id);
    // Starts from an empty record, so that no bytes, parse result or subfolder of the mail before
    // can pass into this one.
    check.mail = Mail{};
    check.mail.id = id;
    const bool handled = handleMail(check, i, count, {});
    // A dialog's test leaves the mailbox as it found it, and a mail that was not delivered stays
    // for a later check.
    if (handled && check.mode == FetchMode::schedule) {
      debugLog("CFetchmail::fetchmail : deleting %i", i);
      connection_.deleteMessage(i);
      check.deleted << id;
      check.names[id] = {check.mail.subject, check.mail.from};
    }
    if (!check.mail.subfolder.isEmpty()) QDir().rmdir(check.mail.subfolder);
  }
  // Reached after a stop as well, so the deletions of mails already delivered still take effect.
  endSession(check);
  return more;
}

// Ends the session and then logs the deletions. The list is emptied before disconnect: if that
// throws, fetchMail calls this again, and mails whose deletion was not confirmed are not logged as
// deleted.
void CFetchEmail::endSession(Check& check) {
  const QStringList deleted = std::exchange(check.deleted, {});
  connection_.disconnect(true);
  // The ids stay in the journal until the server no longer lists them.
  for (const QString& id : deleted) {
    const auto& [subject, from] = check.names[id];
    maillog("Deleting message from server after it was downloaded successfully: subject : %s from : %s", subject, from);
  }
}

void CFetchEmail::showMailProgress(const emailReceiveStruct& settings, int index, int count, std::uint64_t size) {
  display_.projectCode = platform::formatText("Email (%s) %i/%i", settings.server, index, count);
  display_.size = size;
  display_.bytesDone = 0;
  setfile(&display_, &folder_);
  display_.publishStatus();
  // The row reads the record's published side, so it follows every later mail of the check.
  const platform::GuiChannelRef channel = platform::guiChannel();
  // The row is added with the first mail that finds a window and reused for the others; hasRow
  // stays false without a window, so hideMailProgress then has nothing to remove.
  if (!display_.hasRow && channel.hasWindow()) {
    channel.send(platform::GuiMessage::addFile, platform::GuiObject::file(display_.id(), display_.published()));
    display_.hasRow = true;
  }
}

void CFetchEmail::hideMailProgress() {
  if (!display_.hasRow) return;
  platform::guiChannel().post(platform::GuiMessage::removeRow, platform::GuiObject::file(display_.id()));
  display_.hasRow = false;
}

// Uses the one time handleMail gave the mail, so all names built for it carry the same stamp
// however long the work takes.
QString CFetchEmail::timeText(const QString& pattern, const Mail& mail) const {
  return platform::formatLocalTime(pattern, mail.time, timeTextLimit);
}

// Size and header are fetched first, so the progress row can show the size while the body loads.
// Throws when the download breaks off, which ends the session and not just this mail.
void CFetchEmail::retrieveMail(const Check& check, int index, int count, Mail& mail) {
  const std::uint64_t size = connection_.getMessageSize(index);
  QByteArray header;
  connection_.getMessageHeader(index, header);
  debugLog("fetchmail header of %i %s", index, QString::fromLatin1(header));
  if (check.mode == FetchMode::schedule) showMailProgress(check.settings, index, count, size);
  debugLog("fetchMail %s getting %i/%i mails size %lu id %s", check.settings.server, index, count, size, mail.id);
  // The connection counts straight into the display record; the counter is taken back after the
  // transfer, on success as on a POP3 failure, so later traffic does not move the progress.
  if (check.mode == FetchMode::schedule) connection_.setTransferCounter(&display_.bytesDone);
  try {
    connection_.retrieve(index, mail.bytes);
  } catch (const CKWDPOP3Exception& e) {
    connection_.setTransferCounter(nullptr);
    maillog("fetchmail : Error while downloading mail %s getting mail %s (last response: %s) %lu", mail.id, e.errorText(),
            connection_.lastReply(), e.result());
    // A mail without its end is not the mail: nothing of it is kept, and it
    // stays on the server for the next check.
    mail.bytes.clear();
    throw;
  }
  connection_.setTransferCounter(nullptr);
}

void CFetchEmail::readEmlFile(const QString& path, int index, int count, Mail& mail) const {
  debugLog("Processing %i/%i : %s", index, count, path);
  debugLog("emailReceiveStruct::fetchMail loading eml file %s", path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throwAt(path, "Could not open %s", path);
  // The same bound as a mail from the server.
  if (file.size() > CKWDPOP3Connection::defaultMaxMessageBytes) {
    throwAt(path, "%s is larger than %lli bytes and is not read as a mail", path,
           static_cast<long long>(CKWDPOP3Connection::defaultMaxMessageBytes));
  }
  mail.bytes = file.readAll();
}

// Gets one mail, plans its files and delivers them; true means delivered, so a scheduled run may
// delete it. Getting the mail stands outside the try: a failure there ends the run, while one in
// planning or delivery is reported and costs only this mail.
bool CFetchEmail::handleMail(Check& check, int index, int count, const QStringList& files) {
  Mail& mail = check.mail;
  if (check.mode == FetchMode::openEml) {
    mail = Mail{};
    readEmlFile(files[index - 1], index, count, mail);
  } else {
    retrieveMail(check, index, count, mail);
  }

  // Mails are spaced by more than a second so that their time stamps differ.
  const std::uint64_t since = platform::tickCount() - lastMailTick_;
  // With 400 ms gone since the last mail the wait is 980 - 400 + 30 = 610 ms, 1010 in all. A last
  // tick of 0 means there was no mail yet, and a stop ends the wait early.
  if (lastMailTick_ != 0 && since < mailSpacingMs) waitEvents({&stopEvent()}, std::uint32_t(mailSpacingMs - since + 30));
  lastMailTick_ = platform::tickCount();
  mail.time = QDateTime::currentDateTime();
  // May still hold $from and $subject, which planParsedMail fills in once the mail is parsed.
  mail.base = platform::joinPath(folder_.path(), timeText(check.settings.timestamp, mail));

  const bool tooLarge = qint64(mail.bytes.size()) > maxParsedBytes;
  // In testEml mode the mail is deliberately left unparsed, so it takes the same way as one that
  // is too large or unreadable: saved whole.
  if (!tooLarge && check.mode != FetchMode::testEml) mail.parsed = parseMimeMail(mail.bytes);
  bool handled = false;
  // A mail that fails goes alone: the mails after it are still fetched.
  try {
    if (!mail.parsed) {
      debugLog("fetchmail : Could not init CDO::IDataSource %lu", std::uint64_t(tooLarge ? EFBIG : EBADMSG));
      handled = deliver(check, mail, {wholeMail(mail)});
      if (tooLarge) maillog("Mail larger than 100 mb cannot be processed, eml file saved to %s.eml", mail.base);
    } else {
      // The plan is complete before deliver starts, so an exception while planning comes before
      // any journal entry or staged file; at most a backup has been written.
      handled = deliver(check, mail, planParsedMail(check.settings, mail));
    }
  } catch (const CWException& e) {
    const QString text = platform::formatText("pop3 %s (%lu)", e.message(), std::uint64_t(e.systemError()));
    maillog("Error getting mail 2 %s", text);
    check.report(text);
  }
  if (check.mode == FetchMode::schedule) clearfile();
  return handled;
}

// Throws rather than returning null, so callers can use the result at once. An FTP folder counts
// as not existing, since callers build local paths from it.
FolderNode& CFetchEmail::requiredFolder(int id, const char* what) const {
  FolderNode* found = emailReceiveStruct::resolveFolder(*environment_.model, id);
  if (!found || found->isFtp()) throwW("The %s folder of the mail folder %s does not exist", what, folder_.path());
  return *found;
}

// A backup folder that does not exist throws and so stops the mail's delivery; a write that fails
// is logged by saveEntireMail and delivery goes on.
void CFetchEmail::backUp(const emailReceiveStruct& settings, const Mail& mail, const QString& from,
                         const QString& subject) {
  const FolderNode& backup = requiredFolder(settings.backupFolderId, "backup");
  const QString name = cleanName(replaceMailFields(timeText(settings.backupTimestamp, mail), from, subject));
  saveEntireMail(platform::joinPath(backup.path(), name), mail.bytes);
}

// Does not report failure to the caller: staging into a folder that is not there fails by itself,
// and deliver then falls back to the whole mail, whose target lies in the hot folder. mkdir makes
// one level only, so the parent must exist.
void CFetchEmail::createSubfolder(const Mail& mail) const {
  const QString prefix = QString::fromLatin1(mail.subfolderTrace);
  if (QFileInfo(mail.subfolder).isDir()) {
    debugLog("emailReceiveStruct::fetchMail %sattachments subfolder exists %s", prefix, mail.subfolder);
  } else if (QDir().mkdir(mail.subfolder)) {
    debugLog("emailReceiveStruct::fetchMail %screated attachments subfolder %s", prefix, mail.subfolder);
  } else {
    debugLog("emailReceiveStruct::fetchMail %serror %lu creating attachments subfolder %s", prefix,
             std::uint64_t(errno), mail.subfolder);
  }
}

// The same target comes out wherever this is called for a mail, which lets deliver see whether the
// plan already holds it. The bytes are shared, not duplicated, as QByteArray copies on write.
CFetchEmail::Planned CFetchEmail::wholeMail(const Mail& mail) const {
  return {Planned::Kind::whole, mail.base + QStringLiteral(".eml"), mail.bytes, {}};
}

// Decides which files the mail becomes, with names and contents, but writes none of them; only the
// backup is written here. It also fills in sender, subject, base and subfolder of `mail`, which
// deliver and the log lines use later. Needs mail.parsed to be set.
std::vector<CFetchEmail::Planned> CFetchEmail::planParsedMail(const emailReceiveStruct& settings, Mail& mail) {
  const MimeMail& parsed = *mail.parsed;
  mail.from = cleanName(parsed.from);
  mail.subject = cleanName(parsed.subject);
  mail.base = replaceMailFields(mail.base, mail.from, mail.subject);
  // Done before the size check and the folder lookups below, so a mail they refuse is in the
  // backup all the same.
  if (settings.enableBackup) backUp(settings, mail, mail.from, mail.subject);

  // The parts to save.
  std::vector<Selected> selected;
  const AtlRegex attachmentFilter(settings.attachmentRegexp);
  QStringList names;
  for (std::size_t j = 0; j < parsed.attachments.size(); ++j) {
    const MimeAttachment& part = parsed.attachments[j];
    // Names are collected from filtered-out parts too: a rule on all attachment names sees the
    // full list.
    if (!part.fileName.isEmpty()) names << part.fileName;
    if (!settings.attachmentRegexp.isEmpty() && !attachmentFilter.match(part.fileName)) {
      debugLog("emailReceiveStruct::fetchmail filename %s does not match regexp %s and is ignored", part.fileName,
               settings.attachmentRegexp);
    } else {
      // An attached mail without a name is saved as the mail it is.
      const QString extension = part.isMail && part.fileName.isEmpty() ? QStringLiteral(".eml") : extensionOf(part.fileName);
      selected.push_back({j, part.fileName, extension, {}});
    }
    // The larger of the declared and the actual size counts, so a part that announces too much is
    // refused even if less arrived. Parts the filter ignored are checked as well, and one over the
    // limit fails the whole mail.
    const qint64 declared = std::max(part.sizeParameter.value_or(0), qint64(part.content.size()));
    if (declared > maxParsedBytes) {
      throwW("Maximum size for attached file in mail is 100 mb %s size is %lu", part.fileName, std::uint64_t(declared));
    }
  }
  mail.attachmentNames = names.join(QLatin1Char(';'));

  // Too many parts do not reject the mail; they only turn off the filename rule. Two chosen parts
  // under multipleNotAllowed are both saved, with time stamp names numbered 1 and 2.
  bool usable = !(settings.multipleOption == multipleNotAllowed && selected.size() >= 2);
  // A rule on the attachment's name reads this mail's first named part here,
  // not a part of the mail before (nothing at all for the first mail).
  const auto firstNamed = std::find_if(selected.cbegin(), selected.cend(), [](const Selected& part) { return !part.name.isEmpty(); });
  mail.currentAttachmentName = firstNamed == selected.cend() ? QString() : firstNamed->name;
  // The name for the mail as a whole, used for the subfolder, the text file and the metadata; the
  // loop below works out the parts' own names again.
  const QString value = cleanName(extractRuleValue(settings.filenameRule, mail));
  if (value.isEmpty()) {
    writelog("no match in regular expression for filename");
    usable = false;
  }

  const bool withSubfolder = settings.enableAttachmentsFolder;
  if (withSubfolder) {
    const FolderNode& parent = requiredFolder(settings.attachmentsFolderId, "attachments");
    const QString name = cleanName(replaceMailFields(
        usable ? value + timeText(settings.folderAppend, mail) : timeText(settings.timestamp, mail), mail.from, mail.subject));
    // ".." (from a subject) would be the parent, "." or nothing the
    // attachments folder itself: such a mail is kept whole instead.
    if (!platform::isPlainFileName(name)) {
      debugLog("Attachments subfolder name %s of %s is not a plain file name", name, parent.path());
      writelog("Attachments subfolder name %s of %s is not a plain file name (the mail is kept whole)", name,
               parent.path());
      return {wholeMail(mail)};
    }
    // Set only once the name has passed. From here on the journal, createSubfolder and the
    // callers' rmdir act on it.
    mail.subfolder = platform::joinPath(parent.path(), name);
    mail.subfolderTrace = usable ? "" : "filenames not ok ";
  }
  const bool several = selected.size() != 1;
  const auto timestampName = [&](std::size_t k) {
    const QString base = QFileInfo(mail.base).fileName();
    return base + (selected.size() > 1 ? counter(settings.separator, int(k + 1)) : QString()) + selected[k].extension;
  };
  for (std::size_t k = 0; k < selected.size(); ++k) {
    Selected& part = selected[k];
    // extractRuleValue reads the attachment name from the mail record, so it has to be set before
    // each call for a part.
    mail.currentAttachmentName = part.name;
    if (withSubfolder) {
      part.target = part.name.isEmpty() ? timestampName(k) : part.name;
    } else if (usable) {
      // A rule on the attachment's name names each part by its own name;
      // a part without one takes the time stamp name alone.
      const QString v = cleanName(extractRuleValue(settings.filenameRule, mail));
      // A rule on the subject, say, gives the same value for each part, so with several parts a
      // counter and the part's own extension tell them apart: for "Order" and three parts, three
      // numbered names. Without it they would share one target.
      part.target = v.isEmpty() ? timestampName(k)
                    : settings.filenameRule.field != mailAttachmentName && several
                        ? v + counter(settings.separator, int(k)) + part.extension
                        : withExtension(v, part.extension);
    } else {
      part.target = timestampName(k);
    }
  }

  std::vector<Planned> plan;
  if (withSubfolder) {
    const QString name = usable ? value + timeText(settings.folderAppend, mail) : timeText(settings.timestamp, mail);
    // The header lines carry subject and sender as parsed, not the cleaned forms used for file
    // names.
    plan.push_back({Planned::Kind::text, platform::joinPath(mail.subfolder, cleanName(name) + QStringLiteral(".txt")),
                    "subject:" + platform::toAnsi(parsed.subject) + "\r\nfrom:" + platform::toAnsi(parsed.from) + "\r\n" +
                        parsed.textBodyBytes,
                    {}});
  }

  const QString targetFolder = withSubfolder ? mail.subfolder : folder_.path();
  QStringList taken;  // names given to parts of this mail, not yet on disk
  bool refused = false;
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    if (!isSafeName(it->target)) {
      writelog("Attachment name %s refused: not a plain file name (the mail is kept whole)", it->target);
      refused = true;
      continue;
    }
    // Planned names are not on disk yet, so freeName also gets those already given: two parts
    // named a.pdf would otherwise land on one file. In the hot folder itself the name stays as it
    // is, and the commit replaces a file already there.
    const QString name = withSubfolder ? freeName(targetFolder, it->target, taken) : it->target;
    taken << name;
    plan.push_back({Planned::Kind::attachment, platform::joinPath(targetFolder, name),
                    parsed.attachments[it->part].content, it->name});
  }
  // The other parts are still delivered; the whole mail goes with them so that the refused part's
  // content is not lost.
  if (refused) plan.push_back(wholeMail(mail));

  // Metadata is planned after the attachments, and the commit renames in the order of the plan, so
  // a reader of the hot folder finds the attachments in place when the XML appears.
  if (!settings.metaRules.empty()) {
    QString xmlName;
    if (!usable || value.isEmpty()) {
      writelog("No filename to save mail metadata to");
      xmlName = mail.base + QStringLiteral(".xml");
    } else {
      // The XML goes to the hot folder even when the attachments go to a subfolder.
      xmlName = platform::joinPath(folder_.path(), cutAtLastDot(value) + QStringLiteral(".xml"));
    }
    if (settings.multipleOption == multipleCounterXml && selected.size() >= 2) {
      for (std::size_t k = 0; k < selected.size(); ++k) {
        // Makes each XML describe its own part where a rule reads the attachment name.
        mail.currentAttachmentName = selected[k].name;
        QString path;
        if (settings.filenameRule.field == mailAttachmentName && usable) {
          const QString named = cutAtLastDot(cleanName(extractRuleValue(settings.filenameRule, mail)));
          path = platform::joinPath(folder_.path(),
                                    named + counter(settings.separator, int(k + 1)) + QStringLiteral(".xml"));
        } else {
          path = numberedBeforeExtension(xmlName, settings.separator, int(k + 1));
        }
        plan.push_back({Planned::Kind::metadata, path, importXML(settings, mail), {}});
      }
    } else {
      // With several parts and a single XML, a rule on the attachment name reads the last chosen
      // part, the one the naming loop left set.
      plan.push_back({Planned::Kind::metadata, xmlName, importXML(settings, mail), {}});
    }
  }
  return plan;
}

// Must be called right after the failed stage(), since the case of the whole mail reads errno.
void CFetchEmail::reportUnwritten(const Planned& file) const {
  switch (file.kind) {
    case Planned::Kind::text:
      debugLog("emailReceiveStruct::fetchMail could not open for for email text in attachments folder %s", file.target);
      break;
    case Planned::Kind::attachment:
      writelog("Error saving file %s (org filename in attachment %s)", file.target, file.partName);
      break;
    case Planned::Kind::metadata: writelog("Could not open file %s to save metadata from mail to", file.target); break;
    case Planned::Kind::whole:
      logSystemError(nullptr, false, errno, "Could not save mail to %s", file.target);
      debugLog("CFetchEmail::saveEntireMail error");
      break;
  }
}

// Stages all files under hidden names, then renames them together; true means the mail counts as
// delivered. A text or metadata file that cannot be staged is only logged, while a lost attachment
// calls for the whole mail as a substitute.
bool CFetchEmail::deliver(Check& check, Mail& mail, std::vector<Planned> plan) {
  const Planned whole = wholeMail(mail);
  QStringList targets;
  for (const Planned& file : plan) targets << file.target;
  // The whole mail may be needed as a substitute later, so its target is named up front even when
  // the plan does not hold it.
  if (!targets.contains(whole.target)) targets << whole.target;
  // Written before any file, so that a kill leaves nothing it cannot clear up.
  if (check.journal) check.journal->staging(mail.id, targets, mail.subfolder);
  if (!mail.subfolder.isEmpty()) createSubfolder(mail);

  io::StagedFiles delivery;
  bool allSaved = true;
  bool wholeSaved = false;
  for (const Planned& file : plan) {
    if (file.kind == Planned::Kind::whole) debugLog("CFetchEmail::saveEntireMail %s %lu", mail.base, std::uint64_t(mail.bytes.size()));
    if (delivery.stage(file.target, file.bytes)) {
      if (file.kind == Planned::Kind::whole) wholeSaved = true;
      if (file.kind == Planned::Kind::text) {
        debugLog("CFetchEmail::fetchMail wrote body contents of mail to %s s, charset %s size %lu", file.target,
                 mail.parsed->textCharset, std::uint64_t(mail.parsed->textBodyBytes.size()));
      }
      continue;
    }
    reportUnwritten(file);
    if (file.kind == Planned::Kind::attachment || file.kind == Planned::Kind::whole) allSaved = false;
  }
  // A part that could not be saved: the mail is kept whole as well.
  if (!allSaved && !wholeSaved) {
    debugLog("CFetchEmail::saveEntireMail %s %lu", mail.base, std::uint64_t(mail.bytes.size()));
    // Also a second try when the plan held the whole mail and staging it failed.
    wholeSaved = delivery.stage(whole.target, whole.bytes);
    if (!wholeSaved) reportUnwritten(whole);
  }
  if (!allSaved && !wholeSaved) {
    // Nothing of it appears; the mail stays on the server.
    if (check.journal) check.journal->forget(mail.id);
    // The hidden files staged so far are removed as `delivery` goes out of scope.
    return false;
  }
  // Must come before the first rename: from this record on, a killed run is completed by finishing
  // the moves; before it, the staged files are cleared and the mail is fetched again.
  if (check.journal) check.journal->committing(mail.id, delivery.moves());
  for (const QString& target : delivery.commit()) writelog("Error saving file %s (%s)", target, platform::systemErrorText(errno));
  // Recorded before the server is asked to delete the mail: if the session breaks off in between,
  // the next one only deletes it and does not deliver it twice.
  if (check.journal) check.journal->handled(mail.id, mail.subject, mail.from);
  return true;
}

// Applies one rule to a parsed mail; mail.parsed must be set. A bad pattern and a missing match
// both give an empty text after a log line, so callers need to test for empty only.
QString CFetchEmail::extractRuleValue(const mailMetaRule& rule, const Mail& mail) const {
  const AtlRegex regex(rule.regex);
  if (!regex.isValid()) {
    writelog("error parsing %s as regular expression in fetch mail (err %lu)", rule.regex, std::uint64_t(1));
    return {};
  }
  const MimeMail& parsed = *mail.parsed;
  QString text;
  switch (rule.field) {
    case mailSubject: text = parsed.subject; break;
    case mailFrom: text = parsed.from; break;
    case mailTo: text = parsed.to; break;
    case mailAttachmentName: text = mail.currentAttachmentName; break;
    case mailBody:
    case mailAll: text = parsed.textBody; break;
    // Searches all raw bytes of the mail, one character per byte, with zero bytes taken out of a
    // copy; mail.bytes itself stays unchanged.
    case mailHeader: text = QString::fromLatin1(QByteArray(mail.bytes).replace('\0', QByteArray())); break;
    case mailTimestamp:
      // The time of the fetch stands in when the mail has no valid received time.
      text = (parsed.received.isValid() ? parsed.received : mail.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      break;
    case mailAllAttachmentNames: text = mail.attachmentNames; break;
    default: break;
  }
  // The pattern .* returns the text as it stands, without a match, and an empty text is returned
  // without the log line about a missing match.
  if (rule.regex == QLatin1String(".*") || text.isEmpty()) return text;
  AtlRegex::Match match;
  if (!regex.match(text, &match)) {
    writelog("%s does not match regular expression %s  in fetch mail (type %i)", text, rule.regex, rule.field);
    return {};
  }
  // For "Order 4711", a pattern with a group round the digits gives "4711"; the same pattern
  // without a group gives all it matched.
  return match.groups.isEmpty() ? text.mid(match.start, match.length) : match.groups.first();
}

// Builds one item_property per rule, in the order of the rules. A rule that finds nothing still
// gets its element, with empty data, so the importer sees each configured id.
QByteArray CFetchEmail::importXML(const emailReceiveStruct& settings, const Mail& mail) const {
  QString document = actions::importDocumentStart(environment_.importNamespace) +
                     QStringLiteral("<project_groups><project_group><projects><project><items><item><item_properties>\r\n");
  for (const mailMetaRule& rule : settings.metaRules) {
    document += platform::formatText("<item_property item_property_id=\"%i\" data=\"%s\"/>\r\n", rule.id,
                                     xmlAttributeValue(extractRuleValue(rule, mail)));
  }
  document += QStringLiteral("\r\n</item_properties></item></items></project></projects></project_group></project_groups>"
                             "</Quorvane_Import>");
  return document.toUtf8();
}

// Writes directly, outside the staged delivery and the journal; backUp uses it, and a mail fetched
// again after a failure is therefore backed up again.
bool CFetchEmail::saveEntireMail(const QString& base, const QByteArray& bytes) const {
  debugLog("CFetchEmail::saveEntireMail %s %lu", base, std::uint64_t(bytes.size()));
  const QString path = base + QStringLiteral(".eml");
  if (writeWhole(path, bytes)) return true;
  logSystemError(nullptr, false, errno, "Could not save mail to %s", path);
  debugLog("CFetchEmail::saveEntireMail error");
  return false;
}

// The environment is copied into the worker, as the constructor takes it by value; the caller's
// object need not live on, though what its pointers refer to must.
std::shared_ptr<CFetchEmail> makeFetchWorker(FolderNode& folder, const MailEnvironment& environment) {
  return std::make_shared<CFetchEmail>(folder, environment);
}
