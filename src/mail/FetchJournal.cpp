/*
 * Holds one entry per mail id in a map and mirrors the map in a text file with one line per mail.
 * The constructor loads that file; recover() then settles the entries that were still staged or
 * committing. A delivery is recorded by staging(), committing() and handled() in turn, and each of
 * them replaces the mail's entry and rewrites the whole file before it returns. Paths read back
 * from the file are cleaned and checked against the mailbox's folders in load(), so recover() can
 * act on the entries without checking again.
 */
#include "mail/FetchJournal.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "app/cipher/Md5Crc.h"
#include "io/AsideFile.h"
#include "io/StagedFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <unordered_set>

namespace {

// The first field of a line. load() and save() share these words, so changing one makes load()
// skip the lines already on disk.
const QByteArray stagedWord = "staged";
const QByteArray committingWord = "committing";
const QByteArray handledWord = "handled";

using io::journalField;
using io::journalText;


// `path` made absolute and clean; empty when it is neither absolute nor free of control characters.
QString cleanAbsolute(const QString& path) {
  // A relative path is refused because it would depend on the working directory of the process.
  if (!path.startsWith(QLatin1Char('/'))) return {};
  for (const QChar c : path) {
    if (c.unicode() < 32 || c.unicode() == 127) return {};
  }
  // Dot segments must go before a parent folder is compared: "/hot/../etc/x" becomes "/etc/x",
  // whose parent is plainly not "/hot".
  return QDir::cleanPath(path);
}

// The hash keeps characters of the key such as "/" out of the file name and gives it a fixed
// length.
QString journalName(const QString& key) { return QStringLiteral("mailids-%1.txt").arg(md5OfString(key)); }

}  // namespace

FetchJournal::FetchJournal(const QString& folder, const QString& user, const QString& server, std::uint16_t port,
                           QStringList ownFolders)
    : path_(platform::joinPath(folder, journalName(user + u'@' + server + u':' + QString::number(port)))) {
  for (const QString& own : ownFolders) {
    // Cleaned by the same function as the journal's paths, because ownTarget() and ownSubfolder()
    // compare folder names as exact strings.
    if (const QString clean = cleanAbsolute(own); !clean.isEmpty()) ownFolders_ << clean;
  }
  // The journal of an earlier version, named without the port: the first mailbox of the account takes it.
  const QString older = platform::joinPath(folder, journalName(user + u'@' + server));
  // The older file is taken only while the new one does not exist, so a current journal is not
  // replaced. A failed rename is logged and the mailbox starts with no entries.
  if (!QFileInfo::exists(path_) && QFileInfo::exists(older) && !QFile::rename(older, path_)) {
    writelog("Could not take over %s as %s (%s)", older, path_, platform::systemErrorText(errno));
  }
  // Comes after the rename, so that entries taken over are read as well.
  load();
}

QString FetchJournal::ownTarget(const QString& path) const {
  const QString clean = cleanAbsolute(path);
  if (clean.isEmpty()) return {};
  const QString parent = QFileInfo(clean).path();
  // Only the direct parent counts: with "/hot" as own folder, "/hot/a.xml" passes here and
  // "/hot/sub/a.xml" does not.
  if (ownFolders_.contains(parent)) return clean;
  // A file of a mail's own subfolder.
  return ownSubfolder(parent).isEmpty() ? QString() : clean;
}

QString FetchJournal::ownSubfolder(const QString& path) const {
  const QString clean = cleanAbsolute(path);
  // The second own folder is the attachments folder; without one there can be no subfolder of a
  // mail.
  if (clean.isEmpty() || ownFolders_.size() < 2) return {};
  // With "/att" as attachments folder, "/att/m1" passes, while "/att" and "/att/m1/x" give an
  // empty result. The second test matters for "/", which is its own parent.
  return QFileInfo(clean).path() == ownFolders_[1] && clean != ownFolders_[1] ? clean : QString();
}

bool FetchJournal::isHandled(const QString& id) const {
  const auto it = entries_.find(id);
  // A staged or committing entry answers false; only a finished delivery keeps a mail from being
  // fetched again.
  return it != entries_.end() && it->second.state == State::handled;
}

std::pair<QString, QString> FetchJournal::logged(const QString& id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  // Both texts are also empty for a mail that recover() completed, since a committing entry does
  // not carry them.
  return {it->second.subject, it->second.from};
}

void FetchJournal::load() {
  QFile file(path_);
  // A journal that does not exist yet, or cannot be opened, leaves the map empty.
  if (!file.open(QIODevice::ReadOnly)) return;
  const auto dropOutside = [this](const QByteArray& dropped) {
    writelog("The mail journal %s names a file or folder outside the mailbox's folders; the line is dropped: %s", path_,
             QString::fromLatin1(dropped));
  };
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2) continue;
    const QString id = journalText(fields[1]);
    Entry entry;
    // Word, id, subject and sender make exactly four fields. The split at blanks requires that
    // journalField() leaves none inside a field.
    if (fields[0] == handledWord && fields.size() == 4) {
      entry.state = State::handled;
      entry.subject = journalText(fields[2]);
      entry.from = journalText(fields[3]);
    } else if (fields[0] == stagedWord && fields.size() >= 3) {
      entry.state = State::staged;
      const QString subfolder = journalText(fields[2]);
      entry.subfolder = ownSubfolder(subfolder);
      // An empty subfolder is valid and means that the mail creates none; one that is named but
      // refused by ownSubfolder() spoils the line.
      bool own = subfolder.isEmpty() || !entry.subfolder.isEmpty();
      for (qsizetype i = 3; i < fields.size(); ++i) {
        const QString target = ownTarget(journalText(fields[i]));
        // One refused target drops the whole line, so recover() does not act on part of a mail.
        own = own && !target.isEmpty();
        entry.targets << target;
      }
      if (!own) {
        dropOutside(line);
        continue;
      }
    } else if (fields[0] == committingWord && fields.size() % 2 == 0) {
      entry.state = State::committing;
      bool own = true;
      // The fields after the id are pairs of temporary file and target: two moves give 2 + 4 = 6
      // fields, which is why an odd count is not accepted.
      for (qsizetype i = 2; i + 1 < fields.size(); i += 2) {
        const QString from = cleanAbsolute(journalText(fields[i]));
        const QString to = ownTarget(journalText(fields[i + 1]));
        // Only the safe writer's temporary file beside its target.
        own = own && !to.isEmpty() && !from.isEmpty() && QFileInfo(from).path() == QFileInfo(to).path() &&
              io::isAsideNameOf(QFileInfo(from).fileName(), QFileInfo(to).fileName());
        entry.moves.emplace_back(from, to);
      }
      if (!own) {
        dropOutside(line);
        continue;
      }
    } else {
      debugLog("FetchJournal: line not understood in %s: %s", path_, QString::fromLatin1(line));
      continue;
    }
    // Reached only by accepted lines; a later line with the same id replaces the earlier one.
    // Lines skipped above vanish from the file at the next save().
    entries_[id] = std::move(entry);
  }
}

// Writes the fields in the order load() expects, so both must change together. The targets of a
// staged mail come last because their number varies.
void FetchJournal::save() const {
  QByteArray content;
  for (const auto& [id, entry] : entries_) {
    switch (entry.state) {
      case State::handled: content += handledWord + ' ' + journalField(id) + ' ' + journalField(entry.subject) + ' ' + journalField(entry.from); break;
      case State::staged:
        content += stagedWord + ' ' + journalField(id) + ' ' + journalField(entry.subfolder);
        for (const QString& target : entry.targets) content += ' ' + journalField(target);
        break;
      case State::committing:
        content += committingWord + ' ' + journalField(id);
        for (const auto& [from, to] : entry.moves) content += ' ' + journalField(from) + ' ' + journalField(to);
        break;
    }
    content += '\n';
  }
  // Without this record a kill could deliver a mail twice, or leave half of one.
  if (!platform::writeFileAtomically(path_, content)) throwAt(path_, "Could not write %s (%s)", path_, platform::systemErrorText(errno));
}

void FetchJournal::recover() {
  // A kill while the journal itself was written.
  io::removeStagedFiles({path_});
  bool changed = false;
  // erase() already yields the next entry, so the step at the end of the loop is only for entries
  // that stay.
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    if (entry.state == State::staged) {
      // The files go before the folder, because rmdir() removes only an empty one. A subfolder
      // that holds anything else stays.
      io::removeStagedFiles(entry.targets);
      if (!entry.subfolder.isEmpty()) QDir().rmdir(entry.subfolder);
      debugLog("FetchJournal: mail %s was not delivered whole; it is fetched again", it->first);
      it = entries_.erase(it);
      changed = true;
      continue;
    }
    if (entry.state == State::committing) {
      // A failed move is logged and the mail still becomes handled: other files of it may already
      // be in place, and a new fetch would deliver those again.
      for (const QString& target : io::finishMoves(entry.moves)) {
        writelog("Could not move a file to %s (%s)", target, platform::systemErrorText(errno));
      }
      debugLog("FetchJournal: the delivery of mail %s is completed", it->first);
      entry = Entry{};
      entry.state = State::handled;
      changed = true;
    }
    ++it;
  }
  // Saved once after the loop. A kill before this point leaves the old records on disk, and the
  // next recover() goes through them again.
  if (changed) save();
}

void FetchJournal::keepOnly(const QStringList& listed) {
  const std::size_t before = entries_.size();
  const std::unordered_set<QString> present(listed.begin(), listed.end());
  // Drops entries whatever their state, so recover() has to come first or the paths of an
  // unfinished mail are lost. An empty list clears the journal.
  std::erase_if(entries_, [&](const auto& item) { return !present.contains(item.first); });
  // Entries can only have been removed, so an equal size means that nothing changed and the file
  // need not be written.
  if (entries_.size() != before) save();
}

// Must be called before the first temporary file is written; otherwise a kill leaves files that no
// record names.
void FetchJournal::staging(const QString& id, const QStringList& targets, const QString& subfolder) {
  Entry& entry = entries_[id];
  // A fresh Entry has the state staged and drops what an earlier attempt with the same id left.
  entry = Entry{};
  entry.targets = targets;
  entry.subfolder = subfolder;
  save();
}

// Belongs between the last finished temporary file and the first rename. From this record on
// recover() completes the mail instead of undoing it.
void FetchJournal::committing(const QString& id, const std::vector<Move>& moves) {
  Entry& entry = entries_[id];
  entry = Entry{};
  entry.state = State::committing;
  entry.moves = moves;
  save();
}

void FetchJournal::handled(const QString& id, const QString& subject, const QString& from) {
  Entry& entry = entries_[id];
  // Clears the moves, which are of no use once the files have their names.
  entry = Entry{};
  entry.state = State::handled;
  entry.subject = subject;
  entry.from = from;
  save();
}

void FetchJournal::forget(const QString& id) {
  // An unknown id costs no write.
  if (entries_.erase(id) != 0) save();
}
