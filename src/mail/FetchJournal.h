// What the fetch worker of one mailbox (account and server) remembers across
// sessions and restarts, so that each mail is delivered exactly once:
//  - the unique ids (UIDL) of the mails it delivered that the server still
//    lists (their deletion not yet committed by a QUIT): they are not
//    fetched again, only deleted;
//  - the one mail whose files are being written: first the names it will
//    write ("staged"), then the finished temporary files with their names
//    ("committing"). After a kill a staged mail's temporary files are removed
//    (the mail is fetched again); a committing mail's files are renamed into
//    place (it counts as handled).
// Kept in the program folder, owner-only, written whole through the safe
// writer at every change. One worker owns it. Its file is named by the md5 of
// "user@server:port"; a file of an earlier version (named without the port)
// is taken over by the first mailbox of that user and server that opens it.
//
// Its text is outside input (a kill can cut it, anyone who writes the
// program folder can plant it): every path it gives is cleaned and used only
// inside the mailbox's own folders (`ownFolders`: its hot folder and its
// attachments folder). A staged target lies in one of them or in a folder
// directly below the attachments folder, a staged subfolder directly below
// the attachments folder, and a committing file is the safe writer's
// temporary file beside such a target. Other lines are dropped with a log line.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class FetchJournal {
 public:
  // A file of a mail: its temporary file and the name it gets.
  using Move = std::pair<QString, QString>;

  // The journal of the mailbox `user`@`server`:`port` in `folder`; loaded now.
  // `ownFolders`: the mailbox's hot folder, then its attachments folder (if any).
  FetchJournal(const QString& folder, const QString& user, const QString& server, std::uint16_t port,
               QStringList ownFolders);

  const QString& path() const { return path_; }
  bool isHandled(const QString& id) const;

  // Finishes what a kill left: staged mails are undone, committing ones done.
  void recover();
  // Forgets the ids the server no longer lists.
  void keepOnly(const QStringList& listed);
  // The mail `id` will write `targets` (and perhaps create `subfolder`).
  void staging(const QString& id, const QStringList& targets, const QString& subfolder);
  void committing(const QString& id, const std::vector<Move>& moves);
  // Delivered: what the log says when its deletion is committed.
  void handled(const QString& id, const QString& subject, const QString& from);
  // The staged mail was not delivered.
  void forget(const QString& id);
  // The subject and sender a handled mail was recorded with.
  std::pair<QString, QString> logged(const QString& id) const;

 private:
  enum class State { staged, committing, handled };
  struct Entry {
    State state = State::staged;
    QStringList targets;       // staged
    QString subfolder;         // staged
    std::vector<Move> moves;   // committing
    QString subject, from;     // handled
  };

  void load();
  void save() const;
  // The cleaned path when it is one the mailbox may write (see above); empty otherwise.
  QString ownTarget(const QString& path) const;
  QString ownSubfolder(const QString& path) const;

  QString path_;
  QStringList ownFolders_;
  std::map<QString, Entry> entries_;
};
