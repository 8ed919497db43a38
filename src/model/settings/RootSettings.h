// The settings held as attributes of the root element of Vandrel.XML: the
// Quorvane server and its FTP account, proxies, time-outs, fail and backup
// folders, poll intervals, display and alert options. Plain values with the
// program's defaults; the settings file reads and writes them in one order.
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

  int autostart = 0;
  QString defaultfailfolder;  // ends with a separator
  QString importfolder;
  QString backupfolder;
  QString username = QStringLiteral("vandrel");
  QString password;  // in clear in memory only
  // A value of the installation: a new one has no Quorvane server.
  QString hostname;
  QString quorvanefolder = QStringLiteral("/");
  std::uint16_t port = 80;
  int maxpackagesize = 100;
  unsigned ftprollback = 30000;
  timeOutsType httpTimeOuts{QStringLiteral("http")};
  timeOutsType ftpTimeOuts{QStringLiteral("ftp")};
  // The socket link (an absent attribute reads as empty, so these defaults
  // hold only until a settings file is read).
  bool enablesocket = false;
  QString server;
  QString serverhttpport = QStringLiteral("80");
  QString listenport = QStringLiteral("4500");
  QString comurl;
  proxyType ftpProxy{QStringLiteral("ftp"), true};
  proxyType httpProxy{QStringLiteral("http"), false};
  QString ftphostname;
  QString ftpusername;
  QString ftpfolder;
  QString ftppassword;  // in clear in memory only
  std::uint16_t ftpport = 21;
  int ftpbusy = 2000;
  bool passiveftp = false;
  bool secure = false;
  int pollinterval = 4000;
  int cpupriority = 0;
  int remotepollinterval = 10000;
  int mailpollinterval = 300000;
  unsigned downloadthreadsperserver = 1;
  bool polllocal = true;
  int filelogentries = 500;
  unsigned minretries = 10;
  int retrytime = 300000;
  int failtime = 1440;
  bool failingui = true;
  int failmaxsize = 0, failmaxage = 0;
  int backupmaxsize = 0, backupmaxage = 0;
  unsigned maxfiles = 2000;
  int maxpackagefiles = 1000;
  unsigned uploadthreads = 2;
  int rememberuploads = 60000;
  int discaccesstime = 150;
  int flowdistance1 = 100, flowdistance2 = 70, flowiterations = 200;
  unsigned flowalgorithm = 1;
  std::int16_t zoomfactor = 0;
  QString tempfolder;
  bool flowanimation = true, flowshowtemplates = true, showitemdescription = true, showactionnames = true;
  QString guilockpassword;  // in clear in memory only
  QString locale;
  bool guilocked = false;
  bool itemcodeunique = false;
  int alertdelay = 10;
  QString alertsmsusername, alertsmspassword, alertsmsto, alertsmstext;
  bool uploaddmp = true;
  bool alternativetooltips = false, simplemode = false, backupwaitfiles = false, enablebackup = false;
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
