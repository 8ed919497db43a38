// The two mail settings records: how one action (or the installation's
// alerts) sends mail, and how one hot folder fetches mail from a POP3
// mailbox. Plain values, read from and written to the settings' attributes;
// the mail workers (src/mail) use them.
//
// Texts are held as QString and cut to their field's length (less one) when
// read. Folder references are kept as the ids of the settings file and
// resolved where they are used (`resolveFolder`). The attributes themselves
// stay on their node as read and are written back so.
#pragma once

#include "model/xml/KeptXml.h"

#include <QString>

#include <cstdint>
#include <vector>

class CErrorCheck;
class FlowModel;
class FolderNode;

// Which files are "like" for collecting into one mail (`emailcollectfiles`).
enum MailCollectMode : int { collectItemCode = 0, collectProjectCode = 1, collectBoth = 2, collectFileTitle = 3 };

struct emailSendStruct {
  static constexpr int shortText = 50;
  static constexpr int subjectText = 100;

  bool enable = false;           // `enableemail`
  bool attach = false;           // `emailattach`
  bool collect = false;          // `enableemailcollectfiles`
  bool SSL = false;              // `emailssl`
  int collectMode = 0;           // `emailcollectfiles`
  int collectWait = 60;          // `emailcollectwait`, seconds
  QString server;                // `emailserver`
  QString userName;              // `emailusername`
  QString password;              // `emailpasswordc2` (stored form), `emailpassword` read only
  QString to;                    // `emailto`: addresses by "," or ";", or a mail ID number
  QString from;                  // `emailfrom`
  QString subject;               // `emailsubject`
  std::uint16_t port = 25;       // `emailport`
  QString text;                  // `emailtext` (or the file `emailtemplate` names)

  // Reads the attributes of an action element or of the settings' root.
  void readXML(const KeptAttributes& attributes);
  // A record read from the attributes.
  static emailSendStruct of(const KeptAttributes& attributes);
};

// Mail field kinds of a rule (`mailMetaRule::field`).
enum MailField : int {
  mailSubject = 0,
  mailFrom = 1,
  mailTo = 2,
  mailAttachmentName = 3,
  mailBody = 4,
  mailHeader = 5,
  mailAll = 6,
  mailTimestamp = 7,
  mailAllAttachmentNames = 8,
};

struct mailMetaRule {
  int id = -1;       // metadata field id written to the import XML
  QString regex;     // dialect of the settings; braces mark groups
  int field = 0;     // MailField
};

// What happens when a mail has several attachments (`multipleoption`).
enum MailMultipleOption : int { multipleSingleXml = 0, multipleCounterXml = 1, multipleNotAllowed = 2 };

struct emailReceiveStruct {
  int multipleOption = 0;                                          // `multipleoption`
  QString server;                                                  // `emailserver`
  QString userName;                                                // `emailusername`
  QString password;                                                // `emailpasswordc2`
  QString timestamp = QStringLiteral("%Y-%m-%d_%H_%M_%S");          // `emailtimestamp`
  QString backupTimestamp = QStringLiteral("%Y-%m-%d_%H_%M_%S");    // `emailbackuptimestamp`
  QString folderAppend = QStringLiteral("_%m%d_%H%M");              // `folderappend`
  QString attachmentRegexp;                                        // `attachmentregexp`
  QString separator = QStringLiteral("-");                         // `emailseparator`
  bool originalFileName = false;                                   // `originalfilename` (kept only)
  bool SSL = false;                                                // `emailssl`
  mailMetaRule filenameRule;                                       // `filenameid` ...
  std::vector<mailMetaRule> metaRules;                             // `metalen`, `meta%i...`
  int backupFolderId = 0;                                          // `emailbackupfolderid`
  int attachmentsFolderId = 0;                                     // `attachmentsfolderid`
  bool enableBackup = false;                                       // `emailenablebackup`
  bool enableAttachmentsFolder = false;                            // `emailenableattachmentsfolder`
  std::uint16_t port = 110;                                        // `emailport`

  // True when the folder's element has the Fetch Mail group (`emailget`).
  static bool isPresentIn(const KeptAttributes& attributes);
  // Reads the group from the folder element's attributes.
  void readXML(const KeptAttributes& attributes);
  // The folder the id names (its number in the model's folder list, from 1), or null.
  static FolderNode* resolveFolder(FlowModel& model, int id);
  // The configuration check's findings for the folder (never throws).
  void check(CErrorCheck& check, FolderNode& folder, FlowModel& model) const;
  // The dialogs' rule check: throws CWException with the finding. `name`
  // marks the filename rule (whose id is not examined).
  void validateRule(const mailMetaRule& rule, bool isFilenameRule) const;
};
