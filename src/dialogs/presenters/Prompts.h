// The questions and messages the window puts to the operator, behind one
// interface: QtPrompts shows them, the tests answer them from their script.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dialogs {

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual bool askYesNo(const QString& text) = 0;
  // Yes, No or (none) Cancel. By default askYesNo, without Cancel.
  virtual std::optional<bool> askYesNoCancel(const QString& text) { return askYesNo(text); }
  virtual void message(const QString& text) = 0;
  // None: the operator cancelled.
  virtual std::optional<QString> chooseFile(const QString& caption, const QString& filter, bool save) = 0;
  // Files to open, several at once, starting in `start`; empty: the
  // operator cancelled. By default the one file of chooseFile.
  virtual QStringList chooseFiles(const QString& caption, const QString& filter, const QString& /*start*/) {
    const std::optional<QString> file = chooseFile(caption, filter, false);
    return file ? QStringList{*file} : QStringList{};
  }
  // A file to save, proposing `suggested` (a path or a name). By default chooseFile.
  virtual std::optional<QString> chooseSaveFile(const QString& caption, const QString& filter,
                                                const QString& /*suggested*/) {
    return chooseFile(caption, filter, true);
  }
  virtual std::optional<QString> chooseFolder(const QString& caption, const QString& start) = 0;
  virtual std::optional<QString> askText(const QString& caption, const QString& label, const QString& initial) = 0;
  // Only http and https addresses are opened (WebLink.h); the caller checks.
  virtual void openUrl(const QString& url) = 0;
  // A local folder or file (a help page) with the desktop's opener.
  virtual void openFolder(const QString& path) = 0;
};

}  // namespace dialogs
