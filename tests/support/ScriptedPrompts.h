// The prompts of the tests: messages are recorded, questions answered from
// the answers the test queued (yes and cancel when none is left), opened
// links and folders recorded instead of opened.
#pragma once

#include "dialogs/presenters/Prompts.h"

#include <QStringList>

#include <deque>

namespace testsupport {

class ScriptedPrompts final : public dialogs::Prompts {
 public:
  QStringList messages;
  QStringList opened;
  std::deque<QString> answers;  // file, folder and text answers in order
  std::deque<bool> yesNo;       // answers to the questions in order
  // Answers to the Yes/No/Cancel questions in order (none: Cancel); Yes when none is left.
  std::deque<std::optional<bool>> yesNoCancel;

  bool askYesNo(const QString& text) override {
    messages << text;
    if (yesNo.empty()) return true;
    const bool answer = yesNo.front();
    yesNo.pop_front();
    return answer;
  }
  std::optional<bool> askYesNoCancel(const QString& text) override {
    messages << text;
    if (yesNoCancel.empty()) return true;
    const std::optional<bool> answer = yesNoCancel.front();
    yesNoCancel.pop_front();
    return answer;
  }
  void message(const QString& text) override { messages << text; }
  std::optional<QString> chooseFile(const QString&, const QString&, bool) override { return next(); }
  // One answer, the files separated by line feeds.
  QStringList chooseFiles(const QString&, const QString&, const QString&) override {
    const std::optional<QString> files = next();
    return files ? files->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{};
  }
  std::optional<QString> chooseFolder(const QString&, const QString&) override { return next(); }
  std::optional<QString> askText(const QString&, const QString&, const QString&) override { return next(); }
  void openUrl(const QString& url) override { opened << url; }
  void openFolder(const QString& path) override { opened << path; }

 private:
  std::optional<QString> next() {
    if (answers.empty()) return std::nullopt;
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace testsupport
