// What the Quorvane documents and the package message need to know of an
// action, as hooks that the action classes install: which status code the
// action waits for, whether it keeps the file once the status arrived,
// whether it sets a status, and its part of a PACKAGE message. Until the
// actions install them, actions wait for nothing and write no package part.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ActionNodeBase;
class File;
struct ModelServices;

struct QuorvaneActionTraits {
  // The status-code id the action waits for; -1 when it does not wait.
  std::function<int(const ActionNodeBase&)> waitStatusId;
  // The file stays at the action after its status arrived.
  std::function<bool(const ActionNodeBase&)> keepsFile;
  // A move/copy-to-folder action that sets a status (it is reported).
  std::function<bool(const ActionNodeBase&)> setsStatus;
  // The action's package entry; may set the package kind used in the name
  // under which the message is saved.
  std::function<QString(const ActionNodeBase&, File&, ModelServices&, QString& packageKind, const QDateTime& time)>
      writePackageAction;
  // The status the action sets for the file once its upload is confirmed; -1 none.
  std::function<int(const ActionNodeBase&, const File&)> statusToSet;
  // The action lists the metadata field `id` (metadata from Quorvane is kept for it).
  std::function<bool(const ActionNodeBase&, int id)> listsMetaField;
  // Quorvane's status `status` activated `file` at its waiting action number
  // `actionIndex`: the action hands it on to the other files of the same
  // upload (waiting files and files in work) and gives `file` the document
  // that tells Quorvane. Files that leave the files in work go to `leaving`
  // (deleted by the caller after the active-files lock, which it holds).
  std::function<void(File& file, ModelServices& services, int actionIndex, int status,
                     std::vector<std::unique_ptr<File>>& leaving)>
      forwardStatus;

  int waitStatus(const ActionNodeBase* action) const;
  bool waits(const ActionNodeBase* action) const { return waitStatus(action) != -1; }
  bool keeps(const ActionNodeBase* action) const;
  bool sets(const ActionNodeBase* action) const;
};

// The process-wide traits.
QuorvaneActionTraits& quorvaneActionTraits();
