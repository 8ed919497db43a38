// The file-system questions of the configuration check: is a path there, is
// it a file, is it a folder that can be entered. Asked of the file system at
// once (the service's gate, a test), or answered from a round a worker
// probed before (the window, whose thread must not wait for a hung mount):
// then a question without an answer is noted, answered yes, and the check
// that asked it is run again once the worker has probed it.
#pragma once

#include <QString>

#include <map>
#include <set>
#include <utility>
#include <vector>

class PathProbes {
 public:
  enum class Question { exists, file, accessibleFolder };
  using Asked = std::pair<Question, QString>;
  using Answers = std::map<Asked, bool>;

  // Every question goes to the file system.
  PathProbes() = default;
  // Every question is answered from `answers`.
  static PathProbes answeredFrom(Answers answers);

  bool exists(const QString& path) { return ask(Question::exists, path); }
  bool isFile(const QString& path) { return ask(Question::file, path); }
  bool isAccessibleFolder(const QString& path) { return ask(Question::accessibleFolder, path); }

  // The questions asked without an answer at hand, in the order asked.
  const std::vector<Asked>& unanswered() const { return unanswered_; }
  bool complete() const { return unanswered_.empty(); }

  // The file system's answer, now, on the caller's thread.
  static bool probe(Question question, const QString& path);

 private:
  bool ask(Question question, const QString& path);

  bool live_ = true;
  Answers answers_;
  std::vector<Asked> unanswered_;
  std::set<Asked> noted_;
};
