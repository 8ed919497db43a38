// The fetch-mail worker of one mail folder: every `mailpollinterval` it logs
// in to the folder's POP3 mailbox, downloads the mails one by one, parses
// each (MimeMail.h) and writes its attachments, text and metadata into the
// folder (or into a subfolder of another folder per mail), where the hot
// folder picks them up. A mail that cannot be parsed, or one whose parts
// could not all be saved, is kept whole as .eml. A mail's files appear
// together (io/StagedFiles.h), and it leaves the server only after they are
// on disk; the mailbox's journal (FetchJournal.h) makes each mail arrive
// exactly once across broken sessions and kills. Sessions end with QUIT
// after a few mails; a mail that fails is passed over for the next.
//
// One thread per folder, each with its own POP3 connection. The folder's
// settings are read afresh at each check. A folder dialog keeps a worker of
// its own (not started) for its buttons: the test modes below.
#pragma once

#include "engine/CVandrelThread.h"
#include "mail/FetchJournal.h"
#include "mail/MailEnvironment.h"
#include "mail/MailException.h"
#include "mail/MimeMail.h"
#include "mail/Pop3Connection.h"
#include "model/files/File.h"
#include "model/settings/MailSettings.h"

#include <QDateTime>

#include <QSet>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// What a check is for.
enum class FetchMode : int {
  schedule = 0,  // the worker's own check: progress row, folder error, handled mails leave the server
  test = 1,      // "Test": as a check, but every mail stays on the server
  testEml = 2,   // "Test eml": every mail is only saved whole, and stays on the server
  openEml = 3,   // "Open EML files": the chosen files are the mails, no server
};

// Who runs the worker: its own thread, or a folder dialog whose buttons test
// the mailbox also while processing is stopped.
enum class FetchUse { worker, dialog };

class CFetchEmail : public CVandrelThread {
 public:
  // Bigger mails are kept whole; bigger attachments fail the mail.
  static constexpr qint64 maxParsedBytes = 100'000'000;
  // A session ends (QUIT commits its deletions) after this many new mails.
  static constexpr int mailsPerSession = 5;

  CFetchEmail(FolderNode& folder, MailEnvironment environment, FetchUse use = FetchUse::worker);

  bool stop(bool wait) override;
  // One check of the folder's mailbox with its current settings (mode 0).
  void check();
  // One check in a dialog's mode with the folder's current settings; `files`
  // are the mails of `FetchMode::openEml`. The failure for the dialog to
  // show; empty when there was none.
  QString test(FetchMode mode, const QStringList& files = {});
  // The same with the settings a dialog edits, before they are the folder's.
  QString test(const emailReceiveStruct& settings, FetchMode mode, const QStringList& files = {});

 protected:
  void go() override;

 private:
  // What the handling of one mail knows.
  struct Mail {
    QString id;  // its unique id on the server
    QByteArray bytes;
    QDateTime time;  // when its handling began
    QString base;    // folder path + time formatted by `emailtimestamp`
    QString from, subject;
    std::optional<MimeMail> parsed;
    QString attachmentNames;        // all named parts, by ";"
    QString currentAttachmentName;  // the part being named
    QString subfolder;
    const char* subfolderTrace = "";  // the prefix of its traces
  };
  // A file a mail gives, before it is written.
  struct Planned {
    enum class Kind { text, attachment, metadata, whole };
    Kind kind;
    QString target;
    QByteArray bytes;
    QString partName;  // an attachment's own name
  };
  // What one check carries from mail to mail and session to session.
  struct Check {
    const emailReceiveStruct& settings;
    FetchMode mode;
    FetchJournal* journal;  // the worker's own checks
    std::function<void(const QString&)> report;
    std::function<bool()> goesOn;
    QSet<QString> tried;  // the ids handled or failed in this check
    QStringList deleted;  // the ids deleted in this session, committed by its QUIT
    std::map<QString, std::pair<QString, QString>> names;  // id: subject and sender, for the log
    Mail mail;            // the mail handled last
  };

  std::optional<emailReceiveStruct> folderSettings() const;
  QString fetchMail(const emailReceiveStruct& settings, FetchMode mode, const QStringList& files);
  // One POP3 session of up to `mailsPerSession` new mails; true when it
  // stopped with mails left for another.
  bool fetchSession(Check& check);
  // QUIT, and the deletions it committed go to the log.
  void endSession(Check& check);
  // True when the mail was delivered (and may leave the server).
  bool handleMail(Check& check, int index, int count, const QStringList& files);
  void retrieveMail(const Check& check, int index, int count, Mail& mail);
  void readEmlFile(const QString& path, int index, int count, Mail& mail) const;
  // The files of a parsed mail; steps that may fail for this mail alone throw.
  std::vector<Planned> planParsedMail(const emailReceiveStruct& settings, Mail& mail);
  Planned wholeMail(const Mail& mail) const;
  // Writes the planned files together; true when the mail counts as handled.
  bool deliver(Check& check, Mail& mail, std::vector<Planned> plan);
  void reportUnwritten(const Planned& file) const;
  void backUp(const emailReceiveStruct& settings, const Mail& mail, const QString& from, const QString& subject);
  void createSubfolder(const Mail& mail) const;
  QString extractRuleValue(const mailMetaRule& rule, const Mail& mail) const;
  QByteArray importXML(const emailReceiveStruct& settings, const Mail& mail) const;
  bool saveEntireMail(const QString& base, const QByteArray& bytes) const;
  // The display record in the monitor list (its row is added once) for mail i of n.
  void showMailProgress(const emailReceiveStruct& settings, int index, int count, std::uint64_t size);
  // Takes the display record's row away again at the end of a check.
  void hideMailProgress();
  QString timeText(const QString& pattern, const Mail& mail) const;
  FolderNode& requiredFolder(int id, const char* what) const;
  void logMailboxFailure(const QString& server, const QString& text);

  FolderNode& folder_;
  const MailEnvironment environment_;
  // The connected flag of a dialog's connection: always on.
  const std::atomic<bool> dialogConnected_{true};
  CKWDPOP3Connection connection_;
  File display_;  // the monitor row while a mail is downloaded
  std::uint64_t lastMailTick_ = 0;
  QString loggedFailure_;  // the mailbox failure the user log has, until a check succeeds
};

// Makes the folder's worker: the factory of the mail-fetch list.
std::shared_ptr<CFetchEmail> makeFetchWorker(FolderNode& folder, const MailEnvironment& environment);
