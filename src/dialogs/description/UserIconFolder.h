// The program's icon collection ("usericons/" of the program folder, with
// the second set in "flags/"): the icons an element may show, named by
// their path relative to the folder. Every name is checked before it is
// used as a path: it must stay inside the folder and may not be a link, so
// a name from an imported flow or a planted link reaches nothing else.
#pragma once

#include <QString>
#include <QStringList>

#include <stop_token>

namespace dialogs {

class UserIconFolder {
 public:
  static constexpr const char* flagsFolder = "flags/";

  explicit UserIconFolder(QString folder);
  const QString& folder() const { return folder_; }

  // The icons of the folder (or of "flags/"), relative names, by extension
  // in the collection's order; links are left out.
  QStringList icons(bool flags) const;
  // The whole path of a relative name; empty when the name leads out of the
  // folder or names a link.
  QString pathOf(const QString& name) const;
  // Copies a picture in under its own file name through the safe writer,
  // never replacing one; the relative name, empty when `stop` ended the
  // read (nothing is left behind). Throws a CWException with the reason.
  // Reads without blocking, so a stop ends a wait on a source that gives
  // nothing: the icon page runs it on a wait window's worker.
  QString add(const QString& source, const std::stop_token& stop = {}) const;
  // Deletes an icon the program did not bring (those are read-only).
  void remove(const QString& name) const;
  // Renames an icon within its folder to `title` (the extension stays); the new name.
  QString rename(const QString& name, const QString& title) const;

 private:
  QString folder_;
};

}  // namespace dialogs
