// The settings of the PitStop preflight convert type: which PDF profile and
// Action Lists the preflight worker applies, whether the report and the
// processed PDF are saved for each outcome, and the texts inserted into their
// names. A Convert action holds one record; a prefix entry holds one too, of
// which only the profile and the Action Lists are stored and used.
//
// Also the resources of the PitStop Server installation (its folder, the
// profiles and Action Lists it offers), found once at program start and read
// by the preflight worker and the configuration check.
#pragma once

#include "model/xml/KeptXml.h"
#include "model/settings/PositionRules.h"

#include <QString>
#include <QStringList>

class CErrorCheck;
class CSave;
class FlowNode;

struct PitstopResources {
  // The file that marks a PitStop Server installation.
  static constexpr const char* serverMarker = "PitStop Server.exe";

  QString serverFolder;       // holds the marker; empty when none was found
  QString profilesFolder;     // "<server>/Resources/PDF Profiles/"
  QString actionListsFolder;  // "<server>/Resources/Action Lists/"
  // Paths relative to their folder ("Group/Name.ppp"), sorted without regard to case.
  QStringList profileNames;
  QStringList actionListNames;

  // Searches `programFilesRoot`/Enfocus depth-first for the marker (symbolic
  // links are not followed) and lists the *.ppp and *.eal files under the
  // server's Resources folder. An empty root finds nothing.
  static PitstopResources locate(const QString& programFilesRoot);
};

struct pitstopSettingsType {
  static constexpr qsizetype actionListsLength = 999;
  static constexpr qsizetype profileLength = 499;
  static constexpr qsizetype textLength = 99;

  pitstopSettingsType();

  QString actionLists;  // `pitstopactions`: names separated by "?"
  QString profile;      // `pitstoppdf`
  QString reportText = QStringLiteral("_log");
  insertType reportInsert{QStringLiteral("pitstopreport")};
  QString warningText;
  QString errorText = QStringLiteral("_error");
  insertType errorInsert{QStringLiteral("pitstoperror")};
  bool reportSuccess = false;
  bool reportWarning = true;
  bool reportError = true;
  bool outputWarning = true;
  bool outputError = true;

  // True for the attribute names the record reads.
  static bool isAttribute(const QString& name);

  void readXML(const XmlAttributes& element);
  void writeXML(CSave& out) const;
  void readProfileAttrs(const XmlAttributes& element);
  // The same from attributes kept as read (an action's or a prefix entry's).
  void readXML(const KeptAttributes& attributes);
  void readProfileAttrs(const KeptAttributes& attributes);
  void writeProfileAttrs(CSave& out) const;

  // The Action List names in order (empty entries dropped).
  QStringList actionListNames() const;
  // The profile's file title, then " (" the Action Lists' titles joined by " , " ")".
  QString describe() const;
  // Adds a configuration error for `node` for a profile or Action List that
  // the installation does not offer; `prefix` starts each message.
  void check(CErrorCheck& check, FlowNode* node, const QString& prefix, const PitstopResources& resources) const;
};

// A path counts as absolute when it starts with "/".
bool isAbsolutePitstopPath(const QString& path);
// The name without folder and extension ("Group/Name.ppp" -> "Name").
QString pitstopFileTitle(const QString& path);
