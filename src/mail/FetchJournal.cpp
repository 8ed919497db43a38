#include "mail/FetchJournal.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/cipher/Md5Crc.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

namespace {

const QByteArray stagedWord = "staged";
const QByteArray committingWord = "committing";
const QByteArray handledWord = "handled";
// The random part of the safe writer's temporary names: 8 hex digits.
constexpr qsizetype randomDigits = 8;

QByteArray field(const QString& text) { return QUrl::toPercentEncoding(text); }
QString text(const QByteArray& field) { return QUrl::fromPercentEncoding(field); }

// The safe writer's temporary files for `target`: ".<name>.<random>.vdtmp".
void removeTemporaryFiles(const QString& target) {
  const QFileInfo info(target);
  const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
  const QString suffix = QStringLiteral(".vdtmp");
  const QDir folder(info.path());
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (name.size() == prefix.size() + randomDigits + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix)) {
      QFile::remove(folder.filePath(name));
    }
  }
}

}  // namespace

FetchJournal::FetchJournal(const QString& folder, const QString& user, const QString& server)
    : path_(platform::joinPath(folder, QStringLiteral("mailids-%1.txt").arg(md5OfString(user + u'@' + server)))) {
  load();
}

bool FetchJournal::isHandled(const QString& id) const {
  const auto it = entries_.find(id);
  return it != entries_.end() && it->second.state == State::handled;
}

std::pair<QString, QString> FetchJournal::logged(const QString& id) const {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return {};
  return {it->second.subject, it->second.from};
}

void FetchJournal::load() {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2) continue;
    const QString id = text(fields[1]);
    Entry entry;
    if (fields[0] == handledWord && fields.size() == 4) {
      entry.state = State::handled;
      entry.subject = text(fields[2]);
      entry.from = text(fields[3]);
    } else if (fields[0] == stagedWord && fields.size() >= 3) {
      entry.state = State::staged;
      entry.subfolder = text(fields[2]);
      for (qsizetype i = 3; i < fields.size(); ++i) entry.targets << text(fields[i]);
    } else if (fields[0] == committingWord && fields.size() % 2 == 0) {
      entry.state = State::committing;
      for (qsizetype i = 2; i + 1 < fields.size(); i += 2) entry.moves.emplace_back(text(fields[i]), text(fields[i + 1]));
    } else {
      debugLog("FetchJournal: line not understood in %s: %s", path_, QString::fromLatin1(line));
      continue;
    }
    entries_[id] = std::move(entry);
  }
}

void FetchJournal::save() const {
  QByteArray content;
  for (const auto& [id, entry] : entries_) {
    switch (entry.state) {
      case State::handled: content += handledWord + ' ' + field(id) + ' ' + field(entry.subject) + ' ' + field(entry.from); break;
      case State::staged:
        content += stagedWord + ' ' + field(id) + ' ' + field(entry.subfolder);
        for (const QString& target : entry.targets) content += ' ' + field(target);
        break;
      case State::committing:
        content += committingWord + ' ' + field(id);
        for (const auto& [from, to] : entry.moves) content += ' ' + field(from) + ' ' + field(to);
        break;
    }
    content += '\n';
  }
  // Without this record a kill could deliver a mail twice, or leave half of one.
  if (!platform::writeFileAtomically(path_, content)) throwW("Could not write %s (%s)", path_, platform::systemErrorText(errno));
}

void FetchJournal::recover() {
  // A kill while the journal itself was written.
  removeTemporaryFiles(path_);
  bool changed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    if (entry.state == State::staged) {
      for (const QString& target : entry.targets) removeTemporaryFiles(target);
      if (!entry.subfolder.isEmpty()) QDir().rmdir(entry.subfolder);
      debugLog("FetchJournal: mail %s was not delivered whole; it is fetched again", it->first);
      it = entries_.erase(it);
      changed = true;
      continue;
    }
    if (entry.state == State::committing) {
      for (const auto& [from, to] : entry.moves) {
        if (QFileInfo::exists(from) && std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
          writelog("Could not move %s to %s (%s)", from, to, platform::systemErrorText(errno));
        }
      }
      debugLog("FetchJournal: the delivery of mail %s is completed", it->first);
      entry = Entry{};
      entry.state = State::handled;
      changed = true;
    }
    ++it;
  }
  if (changed) save();
}

void FetchJournal::keepOnly(const QStringList& listed) {
  const std::size_t before = entries_.size();
  std::erase_if(entries_, [&](const auto& item) { return !listed.contains(item.first); });
  if (entries_.size() != before) save();
}

void FetchJournal::staging(const QString& id, const QStringList& targets, const QString& subfolder) {
  Entry& entry = entries_[id];
  entry = Entry{};
  entry.targets = targets;
  entry.subfolder = subfolder;
  save();
}

void FetchJournal::committing(const QString& id, const std::vector<Move>& moves) {
  Entry& entry = entries_[id];
  entry = Entry{};
  entry.state = State::committing;
  entry.moves = moves;
  save();
}

void FetchJournal::handled(const QString& id, const QString& subject, const QString& from) {
  Entry& entry = entries_[id];
  entry = Entry{};
  entry.state = State::handled;
  entry.subject = subject;
  entry.from = from;
  save();
}

void FetchJournal::forget(const QString& id) {
  if (entries_.erase(id) != 0) save();
}
