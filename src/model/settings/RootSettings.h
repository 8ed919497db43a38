// The settings held as attributes of the root element of Vandrel.XML: the
// Quorvane server and its FTP account, proxies, time-outs, fail and backup
// folders, poll intervals, display and alert options. Plain values that start
// as RootSettingTable's rows say; the settings file reads and writes them in
// one order.
//
// Attributes of groups this program does not interpret yet (monitored processes, InDesign) are kept as read, each
// after the attribute it followed, and written back unchanged.
#pragma once

#include "model/settings/MailSettings.h"
#include "model/xml/KeptXml.h"
#include "model/xml/ProxyType.h"
#include "model/settings/TimeOuts.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct RootSettings {
  // The defaults that depend on the program folder.
  RootSettings(const QString& workFolder = {}, const QString& programTempFolder = {});

  // The members of the root's attributes; their start values are the rows'
  // of RootSettingTable.
  int autostart;
  QString defaultfailfolder;  // ends with a separator
  QString importfolder;
  QString backupfolder;
  QString username;
  QString password;  // in clear in memory only
  // A value of the installation: a new one has no Quorvane server.
  QString hostname;
  QString quorvanefolder;
  std::uint16_t port;
  int maxpackagesize;
  unsigned ftprollback;
  timeOutsType httpTimeOuts{QStringLiteral("http")};
  timeOutsType ftpTimeOuts{QStringLiteral("ftp")};
  // The socket link (an absent attribute reads as empty, so its start
  // values hold only until a settings file is read).
  bool enablesocket;
  QString server;
  QString serverhttpport;
  QString listenport;
  QString comurl;
  proxyType ftpProxy{QStringLiteral("ftp"), true};
  proxyType httpProxy{QStringLiteral("http"), false};
  QString ftphostname;
  QString ftpusername;
  QString ftpfolder;
  QString ftppassword;  // in clear in memory only
  std::uint16_t ftpport;
  int ftpbusy;
  bool passiveftp;
  bool secure;
  int pollinterval;
  int cpupriority;
  int remotepollinterval;
  int mailpollinterval;
  unsigned downloadthreadsperserver;
  bool polllocal;
  int filelogentries;
  unsigned minretries;
  int retrytime;
  int failtime;
  bool failingui;
  int failmaxsize, failmaxage;
  int backupmaxsize, backupmaxage;
  unsigned maxfiles;
  int maxpackagefiles;
  unsigned uploadthreads;
  int rememberuploads;
  int discaccesstime;
  int flowdistance1, flowdistance2, flowiterations;
  unsigned flowalgorithm;
  std::int16_t zoomfactor;
  QString tempfolder;
  bool flowanimation, flowshowtemplates, showitemdescription, showactionnames;
  QString guilockpassword;  // in clear in memory only
  QString locale;
  bool guilocked;
  bool itemcodeunique;
  int alertdelay;
  QString alertsmsusername, alertsmspassword, alertsmsto, alertsmstext;
  bool uploaddmp;
  bool alternativetooltips, simplemode, backupwaitfiles, enablebackup;
  QString indesignactivation;
  QString indesignfonts;

  // The stored-password key; empty for the built-in one.
  QByteArray passwordkey;
  // A 0600 file holding the key instead (it wins over `passwordkey`); empty: none.
  QString passwordkeyfile;
  // Older files: read when present, not written.
  std::optional<int> currenttempnumber;
  std::optional<int> mirrorarchivefilenumber;

  // The alert mail account (the Alert page): always enabled once read; its
  // password in clear in memory only. Its attributes are written where the
  // file had them (after the attribute named here, else after
  // `alertsmstext`): those the file had and those with a value.
  emailSendStruct alertMail;
  std::optional<QString> alertMailAfter;
  QStringList alertMailRead;  // the names the file had (a clear password as `emailpasswordc2`)

  // Root attributes nobody interprets yet, each with the name of the
  // attribute it followed in the file (empty: first).
  struct Kept {
    QString after;
    KeptAttribute attribute;
    bool operator==(const Kept&) const = default;
  };
  std::vector<Kept> kept;

  // Reads the root element's attributes (the reading rule of each).
  // `element` must be the recording reader of the root element so that the
  // attributes not read can be kept.
  void readXML(const RecordingAttributes& element, const _xmlNode* node);
  // Appends the root attributes (after `type`) in their fixed order.
  void writeXML(QString& text) const;
};
