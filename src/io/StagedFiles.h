// The files one job delivers together (the attachments, text and metadata of
// a fetched mail; the pages of a split; the files of an archive), written
// under hidden names beside their targets first and renamed into place
// together, so that a hot folder sees all of them or none. Files not
// committed are removed when the object goes.
//
// Exactly once across a hard kill: the job's journal names the targets before
// the first file is staged (a kill then leaves only hidden files, which
// removeStagedFiles clears, and the job starts over), and names every
// (staged file, target) pair before the first rename (a kill then is
// finished by finishMoves, and the job counts as done).
#pragma once

#include "io/AsideFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace io {

// A staged file and the name it gets.
using StagedMove = std::pair<QString, QString>;

class StagedFiles {
 public:
  // Writes `bytes` to a hidden file for `target`, flushed and closed;
  // false with errno set when it could not.
  bool stage(const QString& target, QByteArrayView bytes);
  // A hidden, empty file for `target`, held open, that a writer of its own
  // (a PDF writer, an unpacker) is then given (as an io::WriteTarget) and
  // writes whole in place: the file, owned here, or null with errno set.
  // Not flushed here: the caller makes the folder durable before the
  // journal's commit record.
  AsideFile* reserve(const QString& target);
  // The staged files: (hidden file, name).
  std::vector<StagedMove> moves() const;
  // Renames every staged file onto its name; the names of those that failed.
  QStringList commit();

 private:
  std::vector<std::unique_ptr<AsideFile>> files_;
};

// Removes the hidden files staged for `targets` (the safe writer's
// temporary names beside each, and those of a writer that was writing one): a
// job that a kill stopped before its commit record.
void removeStagedFiles(const QStringList& targets);
// Renames each staged file that is still there onto its name: a job that a
// kill stopped after its commit record. The names that failed.
QStringList finishMoves(const std::vector<StagedMove>& moves);

// A name as one field of a journal line (percent-encoded: no blank, no line
// end) and back.
QByteArray journalField(const QString& text);
QString journalText(const QByteArray& field);

}  // namespace io
