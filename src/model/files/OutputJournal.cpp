/*
 * Keeps a text journal of multi-file deliveries, one line per source, and rewrites it whole when a
 * record changes. An OutputJob calls stage and then commit, which takes the entry of its source
 * from staged through committing to done. At start, setFile loads the lines and recover removes
 * what was only staged, completes what was committing and reports the finished jobs. checkpoint
 * and checkpointWritten drop done records in two steps around the writing of files.xml. One mutex
 * guards the path and the entries.
 */
#include "model/files/OutputJournal.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <utility>

namespace {

const QByteArray stagedWord = "staged";
const QByteArray committingWord = "committing";
const QByteArray doneWord = "done";

using io::journalField;
using io::journalText;

// Whether `from` is a hidden name the safe writer gives a file for `to`
// (io::isAsideNameOf, in the same folder): the only renames recovery does.
bool stagedBeside(const QString& from, const QString& to) {
  const QFileInfo staged(from);
  const QFileInfo target(to);
  if (!staged.isAbsolute() || staged.path() != target.path() || target.fileName().isEmpty()) return false;
  return io::isAsideNameOf(staged.fileName(), target.fileName());
}

// Compares cleaned path texts without resolving links. The slash added to the base keeps /tmp/ab
// from counting as below /tmp/a, and an empty base holds nothing.
bool below(const QString& path, const QString& base) {
  if (base.isEmpty() || !QFileInfo(path).isAbsolute()) return false;
  const QString folder = QDir::cleanPath(base) + QLatin1Char('/');
  const QString clean = QDir::cleanPath(path);
  return clean.startsWith(folder) && !clean.mid(folder.size()).split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

}  // namespace

// A line is a state word, the source and the action number, separated by spaces; staged and
// committing lines add a 0 or 1 for removing the source, then their names. A line that does not
// fit is skipped alone, and a later line for the same source replaces the earlier one.
OutputJournal::Entries OutputJournal::parse(const QByteArray& content) {
  Entries entries;
  for (const QByteArray& line : content.split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 3) continue;
    bool number = false;
    Entry entry;
    entry.action = fields[2].toInt(&number);
    if (!number || entry.action < 0) continue;
    if (fields[0] == doneWord && fields.size() == 3) {
      entry.state = State::done;
    } else if (fields[0] == stagedWord && fields.size() >= 4) {
      entry.removeSource = fields[3] == "1";
      for (qsizetype i = 4; i < fields.size(); ++i) entry.targets << journalText(fields[i]);
    } else if (fields[0] == committingWord && fields.size() >= 4 && fields.size() % 2 == 0) {
      entry.state = State::committing;
      entry.removeSource = fields[3] == "1";
      for (qsizetype i = 4; i + 1 < fields.size(); i += 2) entry.moves.emplace_back(journalText(fields[i]), journalText(fields[i + 1]));
    } else {
      continue;
    }
    entries[journalText(fields[1])] = std::move(entry);
  }
  return entries;
}

std::size_t OutputJournal::parsedEntries(const QByteArray& content) { return parse(content).size(); }

void OutputJournal::setFile(const QString& path) {
  std::lock_guard lock(mutex_);
  path_ = path;
  entries_.clear();
  if (path_.isEmpty()) return;
  QFile file(path_);
  if (file.open(QIODevice::ReadOnly)) entries_ = parse(file.readAll());
}

// The caller holds mutex_, which is not recursive, so this must not lock it again.
void OutputJournal::save() const {
  if (path_.isEmpty()) return;
  QByteArray content;
  for (const auto& [source, entry] : entries_) {
    const QByteArray head = ' ' + journalField(source) + ' ' + QByteArray::number(entry.action);
    const QByteArray removes = entry.removeSource ? " 1" : " 0";
    switch (entry.state) {
      case State::done: content += doneWord + head; break;
      case State::staged:
        content += stagedWord + head + removes;
        for (const QString& target : entry.targets) content += ' ' + journalField(target);
        break;
      case State::committing:
        content += committingWord + head + removes;
        for (const auto& [from, to] : entry.moves) content += ' ' + journalField(from) + ' ' + journalField(to);
        break;
    }
    content += '\n';
  }
  // Without this record a kill could deliver the files twice.
  if (!platform::writeFileAtomically(path_, content)) throwAt(path_, "Could not write %s (%s)", path_, platform::systemErrorText(errno));
}

void OutputJournal::staging(const QString& source, int action, const QStringList& targets, bool removeSource) {
  std::lock_guard lock(mutex_);
  // A record left from an earlier action on the same source is overwritten, since there is one
  // entry per source.
  Entry& entry = entries_[source];
  entry = Entry{};
  entry.action = action;
  entry.removeSource = removeSource;
  entry.targets = targets;
  save();
}

void OutputJournal::committing(const QString& source, int action, const std::vector<io::StagedMove>& moves,
                               bool removeSource) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[source];
  entry = Entry{};
  entry.state = State::committing;
  entry.action = action;
  entry.removeSource = removeSource;
  entry.moves = moves;
  save();
}

void OutputJournal::finished(const QString& source, int action) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[source];
  entry = Entry{};
  entry.state = State::done;
  entry.action = action;
  save();
}

void OutputJournal::forget(const QString& source) {
  std::lock_guard lock(mutex_);
  if (entries_.erase(source) != 0) save();
}

std::vector<OutputJournal::Finished> OutputJournal::recover(const QString& tempBase) {
  std::lock_guard lock(mutex_);
  std::vector<Finished> finished;
  bool changed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const QString& source = it->first;
    Entry& entry = it->second;
    if (entry.state == State::staged) {
      io::removeStagedFiles(entry.targets);
      // Logged before the erase, because source refers to the key inside the entry that goes.
      debugLog("OutputJournal: the files of %s were not all written; it is done again", source);
      it = entries_.erase(it);
      changed = true;
      continue;
    }
    if (entry.state == State::committing) {
      std::vector<io::StagedMove> moves;
      for (const auto& move : entry.moves) {
        if (stagedBeside(move.first, move.second)) {
          moves.push_back(move);
        } else {
          writelog("The output journal names %s for %s, which is no file staged beside it: left alone", move.first,
                   move.second);
        }
      }
      for (const QString& target : io::finishMoves(moves)) {
        writelog("Could not move a file to %s (%s)", target, platform::systemErrorText(errno));
      }
      // Nothing is removed when the source lies outside tempBase, even if the record asks for it.
      if (entry.removeSource && below(source, tempBase)) QFile::remove(source);
      debugLog("OutputJournal: the delivery of the files of %s is completed", source);
      // Kept aside because resetting the entry, which drops its moves, also clears the action.
      const int action = entry.action;
      entry = Entry{};
      entry.state = State::done;
      entry.action = action;
      changed = true;
    }
    // Reached by entries that were done already and by those completed just now; staged ones left
    // the loop above.
    finished.push_back({source, entry.action});
    ++it;
  }
  if (changed) save();
  return finished;
}

void OutputJournal::checkpoint(const std::function<bool(const QString&, int)>& stillAt) {
  std::lock_guard lock(mutex_);
  for (auto& [source, entry] : entries_) {
    // Only marked here and still written by save(), so the record outlives a failed write of
    // files.xml. If a new job starts for the same source before checkpointWritten, its fresh entry
    // has released false and is kept.
    if (entry.state == State::done && !stillAt(source, entry.action)) entry.released = true;
  }
}

void OutputJournal::checkpointWritten() {
  std::lock_guard lock(mutex_);
  if (std::erase_if(entries_, [](const auto& item) { return item.second.released; }) == 0) return;
  try {
    save();
  } catch (const CWException& e) {
    // The records stay on disk: read again, they only name finished jobs.
    debugLog("%s", e.message());
  }
}

OutputJob::OutputJob(OutputJournal* journal, QString source, int action, bool removeSource)
    : journal_(journal), source_(std::move(source)), action_(action), removeSource_(removeSource) {}

OutputJob::~OutputJob() {
  // open_ is true only between stage and the committing record. After that record the entry must
  // stay, as recovery needs it to finish the renames.
  if (!open_ || !journal_) return;
  try {
    journal_->forget(source_);
  } catch (const CWException& e) {
    debugLog("%s", e.message());
  }
}

void OutputJob::stage(const QStringList& targets) {
  if (journal_) journal_->staging(source_, action_, targets, removeSource_);
  open_ = true;
}

QStringList OutputJob::commit(io::StagedFiles& files) {
  // Must be on disk before the first rename. If writing it throws, nothing has been renamed and
  // open_ is still true, so the destructor forgets the job.
  if (journal_) journal_->committing(source_, action_, files.moves(), removeSource_);
  open_ = false;
  QStringList failed = files.commit();
  // Saved at once, since removing the source and writing the journal can both change errno, which
  // the caller reads for the failed names.
  const int renameError = errno;
  if (removeSource_ && !QFile::remove(source_)) sourceKept_ = true;
  // The files are delivered: a record that cannot say so leaves "committing",
  // which the next start finishes the same way.
  try {
    if (journal_) journal_->finished(source_, action_);
  } catch (const CWException& e) {
    debugLog("%s", e.message());
  }
  errno = renameError;
  return failed;
}
