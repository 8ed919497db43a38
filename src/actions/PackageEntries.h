// An action's entry in the PACKAGE message that reports the files of a pass
// to Quorvane: an upload (FILE), a new project (NEWPROJECT), a status
// (STATUS), a wait for a status (WAIT) or its receipt (STATUS_RECEIPT).
#pragma once

#include <QDateTime>
#include <QString>

class File;
struct ModelServices;

namespace actions {

class ActionNode;

// The entry of `action` for `file`, empty for a kind that reports nothing
// (and for an add-project action whose project is known). `packageKind` gets
// the entry's kind when it is empty; the message is saved under the first
// one. The caller holds the active-files lock.
// `services`: the files in work and waiting files, where another file of the
// item may wait.
QString writePackageAction(const ActionNode& action, File& file, ModelServices& services, QString& packageKind,
                           const QDateTime& time);

}  // namespace actions
