// Export of one flow to a flow file: a UTF-8 XML document with the root
// element `vandrel_flow` holding the status codes and project groups the
// flow's actions refer to, the filename templates and hot folders it uses,
// and the flow's `group` element. Paths below the chosen base folders are
// written as "?basepath?" and the rest, so that an import can place them
// under a folder of its own. Stored passwords are left out: a flow file is
// made to be passed on.
//
// Runs on the thread that may change the configuration (the numbering of the
// model is used for the file and renewed afterwards, as a save does).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class FlowGroup;
class SettingsFile;

// The attributes of an action element that hold a file path (the Convert
// action's file, the XML action's style sheet, the action's icon): an
// export writes them relative to the base folders, an import expands them.
inline constexpr const char* flowActionPathAttributes[] = {"filepath", "stylesheetfile", "iconpath"};
// An action element's text as written, its path attributes passed through
// the base-folder replacement.
QString exportedActionPaths(const QString& element, const QStringList& baseFolders);

// The base folders as entered: ";"-separated, blanks around them ignored,
// each given a final "/".
QStringList flowBaseFolders(const QString& text);

// The file name the export proposes: the flow's name with \ / : * ? < > | and
// " each replaced by "_", and ".xml".
QString flowFileName(const QString& flowName);

// The flow file's bytes. The flow keeps the base folders as its `basepath`.
QByteArray flowFileBytes(SettingsFile& settings, FlowGroup& flow, const QStringList& baseFolders);

// Writes the flow file (through a temporary file renamed over it). Throws a
// CWException: "Please enter a filename", an existing file without
// `overwrite`, "Could not open file %s".
void exportFlow(SettingsFile& settings, FlowGroup& flow, const QStringList& baseFolders, const QString& path,
                bool overwrite);
