// The prompts as the toolkit's own dialogs, owned by `parent`; links and
// folders go to the desktop's handler, and the operator is told when none
// takes them.
#pragma once

#include "dialogs/presenters/Prompts.h"

class QWidget;

namespace dialogs {

class QtPrompts final : public Prompts {
 public:
  explicit QtPrompts(QWidget* parent) : parent_(parent) {}

  bool askYesNo(const QString& text) override;
  std::optional<bool> askYesNoCancel(const QString& text) override;
  void message(const QString& text) override;
  std::optional<QString> chooseFile(const QString& caption, const QString& filter, bool save) override;
  QStringList chooseFiles(const QString& caption, const QString& filter, const QString& start) override;
  std::optional<QString> chooseSaveFile(const QString& caption, const QString& filter, const QString& suggested) override;
  std::optional<QString> chooseFolder(const QString& caption, const QString& start) override;
  std::optional<QString> askText(const QString& caption, const QString& label, const QString& initial) override;
  void openUrl(const QString& url) override;
  void openFolder(const QString& path) override;

 private:
  QWidget* parent_;
};

// What the operator reads when the desktop has no program for `target`.
QString notOpenedText(const QString& target);

}  // namespace dialogs
