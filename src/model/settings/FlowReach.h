// What a flow file reaches beyond the program's own folders, judged on the
// actions as the engine reads them (each action's element as the model
// writes it back): the programs its actions run (with their arguments), the
// scripts they run, every style sheet, document, file and folder they name
// (rename and metadata rules included) outside the folders the program keeps
// for flows, and every place data leaves the machine for (FTP folders, mail
// and text-message recipients, addresses). An import shows them to the
// operator and brings such a flow in stopped, so that nothing of it runs
// before someone has looked.
#pragma once

#include <QString>
#include <QStringList>

class ActionNodeBase;

// Where paths are judged. Relative paths are resolved against the program
// folder (the service's working folder). A path is the program's own only
// inside one of `ownFolders` (the import folder and the configuration's local
// folders); within the program folder (Vandrel.ini and the like) only inside
// such a folder below it, not one that holds it or is it.
class ReachPlaces {
 public:
  ReachPlaces(const QString& programFolder, const QStringList& ownFolders);

  // The path the program opens for `value`: cleaned, relative ones below the program folder.
  QString resolved(const QString& value) const;
  // True when `path` (resolved) lies inside one of the own folders.
  bool inside(const QString& path) const;

 private:
  QString programFolder_;
  QStringList ownFolders_;
};

// Appends one line per program, script, outside path and destination of
// `action` ("program /bin/sh -c ...", "mail to ...", and the like).
void appendActionReach(const ActionNodeBase& action, const ReachPlaces& places, QStringList& lines);

// True when `path` (a folder or file) is one of `programFolders` or lies inside one.
bool insideProgramFolders(const QString& path, const QStringList& programFolders);
