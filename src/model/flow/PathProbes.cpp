/*
 * Answers path questions either live through probe or from a table of earlier answers, where ask
 * notes what the table lacks so that the caller can probe it and run the check again.
 */
#include "model/flow/PathProbes.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

PathProbes PathProbes::answeredFrom(Answers answers) {
  PathProbes probes;
  probes.live_ = false;
  probes.answers_ = std::move(answers);
  return probes;
}

bool PathProbes::probe(Question question, const QString& path) {
  switch (question) {
    case Question::exists:
      return QFileInfo::exists(path);
    case Question::file:
      return QFileInfo(path).isFile();
    case Question::accessibleFolder:
      if (path.isEmpty()) return false;
      // Execute permission is what lets this process enter a directory; being a directory is not
      // enough.
      return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
  }
  return false;
}

bool PathProbes::ask(Question question, const QString& path) {
  if (live_) return probe(question, path);
  Asked asked{question, path};
  if (const auto found = answers_.find(asked); found != answers_.end()) return found->second;
  // The set keeps a repeated question from being listed twice, while the vector keeps the order.
  if (noted_.insert(asked).second) unanswered_.push_back(std::move(asked));
  return true;
}
