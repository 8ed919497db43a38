// The fetch-mail worker of one mail folder: every `mailpollinterval` it logs
// in to the folder's POP3 mailbox, downloads the mails one by one, parses
// each (MimeMail.h) and writes its attachments, text and metadata into the
// folder (or into a subfolder of another folder per mail), where the hot
// folder picks them up. A mail that cannot be parsed, or one whose parts
// could not all be saved, is kept whole as .eml. A mail leaves the server
// only after what was made of it is on disk.
//
// One thread per folder, each with its own POP3 connection. The folder's
// settings are read afresh at each check. A folder dialog keeps a worker of
// its own (not started) for its buttons: the test modes below.
#pragma once

#include "engine/CVandrelThread.h"
#include "mail/MailEnvironment.h"
#include "mail/MailException.h"
#include "mail/MimeMail.h"
#include "mail/Pop3Connection.h"
#include "model/files/File.h"
#include "model/settings/MailSettings.h"

#include <QDateTime>

#include <QStringList>

#include <atomic>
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
  // Bigger mails are kept whole; bigger attachments fail the check.
  static constexpr qint64 maxParsedBytes = 100'000'000;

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
    QByteArray bytes;
    QDateTime time;  // when its handling began
    QString base;    // folder path + time formatted by `emailtimestamp`
    QString from, subject;
    std::optional<MimeMail> parsed;
    QString attachmentNames;        // all named parts, by ";"
    QString currentAttachmentName;  // the part being named
    QString subfolder;
  };

  std::optional<emailReceiveStruct> folderSettings() const;
  QString fetchMail(const emailReceiveStruct& settings, FetchMode mode, const QStringList& files);
  void handleMail(const emailReceiveStruct& settings, FetchMode mode, int index, int count, const QStringList& files,
                  Mail& mail);
  void retrieveMail(const emailReceiveStruct& settings, FetchMode mode, int index, int count, Mail& mail,
                    std::optional<CKWDPOP3Exception>& pending);
  void readEmlFile(const QString& path, int index, int count, Mail& mail) const;
  // Steps for a parsed mail; true when it counts as handled.
  bool writeParsedMail(const emailReceiveStruct& settings, Mail& mail);
  void backUp(const emailReceiveStruct& settings, const Mail& mail, const QString& from, const QString& subject);
  QString makeSubfolder(const FolderNode& parent, const QString& name, const char* tracePrefix) const;
  QString extractRuleValue(const mailMetaRule& rule, const Mail& mail) const;
  bool writeImportXML(const QString& path, const emailReceiveStruct& settings, const Mail& mail) const;
  bool saveEntireMail(const QString& base, const QByteArray& bytes) const;
  void showMailProgress(const emailReceiveStruct& settings, int index, int count, std::uint64_t size);
  QString timeText(const QString& pattern, const Mail& mail) const;
  FolderNode& requiredFolder(int id, const char* what) const;

  FolderNode& folder_;
  const MailEnvironment environment_;
  // The connected flag of a dialog's connection: always on.
  const std::atomic<bool> dialogConnected_{true};
  CKWDPOP3Connection connection_;
  File display_;  // the monitor row while a mail is downloaded
  std::uint64_t lastMailTick_ = 0;
};

// Makes the folder's worker: the factory of the mail-fetch list.
std::shared_ptr<CFetchEmail> makeFetchWorker(FolderNode& folder, const MailEnvironment& environment);
