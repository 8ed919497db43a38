// Files in work follow the actions of their template when the operator edits
// its action list: a file keeps pointing at the action it was at, and its
// per-action done flags move with the actions.
//
// Call both under the active-files lock, with the template's action list as
// it is just before (`actionLeaving`) or just after (`actionEntered`) the
// change. Processing is off or the template's flow is stopped meanwhile.
#pragma once

#include <QString>

class ActionNodeBase;
class ActiveFiles;
class templateType;

// Where `action` stands in the template's action list; -1 when not there.
int actionIndexIn(const templateType& fileTemplate, const ActionNodeBase& action);

// True when a worker holds a file in work of the template just now (a file
// being processed, converted, transferred or hashed): its action must not
// change under the worker, so the edit waits.
bool workerHoldsFileOf(const ActiveFiles& files, const templateType& fileTemplate);

// The action at `index` of `fileTemplate` is about to leave it. Files behind
// it move one action back and lose its done flag. A file at it goes on with
// the next action when `failText` is empty (the action is deleted); else it
// fails with that text and goes to its fail folder, since its action now
// belongs to another template.
void actionLeaving(ActiveFiles& files, const templateType& fileTemplate, int index, const QString& failText);

// An action now stands at `index` of `fileTemplate`. Files at or behind it
// move one action on; a file with done flags gets a cleared flag at
// `index`.
void actionEntered(ActiveFiles& files, const templateType& fileTemplate, int index);


// A new move/copy-to-folder action that waits for a status now stands at
// `index`: every file in work of the template is reported to Quorvane again
// (state 6) with no done flags, so that it comes back through the wait;
// files at or behind it move one action on.
void waitingActionEntered(ActiveFiles& files, const templateType& fileTemplate, int index);
