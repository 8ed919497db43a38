// Delivering a file in work into a folder: `doMC` is the move/copy step of
// the actions (the move-or-copy action and every action that delivers a file
// to a folder); `moveCopyToFolder` hands the file directly to a template of a
// watched target folder, queues it for upload to a remote folder, or lets the
// copy engine move or copy it (copyengine::deliverFile).
//
// Runs on the thread of the worker that holds the file; failures are
// CWExceptions (the overwrite rule's Errors 20 and 22 with the fail-now flag, the
// copy engine's numbered errors without), after the file's message and the
// target folder's error have been set.
#pragma once

#include <QString>

class ActionNodeBase;
class File;
class FolderNode;

// True when the file was delivered and the action is finished; false when it
// was handed on (to a template, an upload queue or the hashing worker).
// `target` replaces the action's destination when given (a rename rule's
// alternative destination).
bool doMC(ActionNodeBase& action, File& file, const QString& name, FolderNode* target = nullptr);

// Moves or copies the file into `target` under `name` (a plain name; anything
// else is refused). True when delivered or handed over to a template.
bool moveCopyToFolder(File& file, FolderNode& target, const QString& name, const ActionNodeBase& action, bool move);
