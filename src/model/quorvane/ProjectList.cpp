/*
 * Rebuilds the model's status codes, groups and projects from an update document, and stores such
 * a document on disk. The old records are moved out first and handed to the caller, then one
 * depth-first walk fills the emptied lists, and a last pass puts each project's allowed codes in
 * order. Projects refer to status codes by index into the list, not by id.
 */
#include "model/quorvane/ProjectList.h"

#include "app/Logs.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "platform/AtomicFile.h"

#include <QStringDecoder>

#include <algorithm>
#include <unordered_map>

namespace {

// Walks the elements in document order and remembers the project read last, because pages and
// status references do not name their project. A status code must come before the projects that
// refer to it, or the reference is logged and dropped.
class ListBuilder {
 public:
  explicit ListBuilder(FlowModel& model) : model_(model) {}

  void read(const QuorvaneElement& element, serverFolderType& group) {
    for (const QuorvaneElement& child : element.children) {
      if (child.is(u"STATUSCODE")) {
        statusCode(child);
      } else if (child.is(u"PROJECT")) {
        project(child);
        // The project is registered first, so the pages and status references among its children
        // attach to it. The group passes through unchanged.
        read(child, group);
      } else if (child.is(u"PROJECTGROUP")) {
        read(child, projectGroup(child, group));
      } else if (child.is(u"PAGE")) {
        page(child);
      }
    }
  }

 private:
  void statusCode(const QuorvaneElement& element) {
    // With a name the element defines a status code; without one it is a reference by id that
    // allows the code for the last project.
    if (const auto name = element.attribute(QStringLiteral("name"))) {
      auto code = std::make_unique<statusCodeType>();
      code->name = *name;
      code->description = element.attribute(QStringLiteral("description")).value_or(QString());
      code->filename_text = element.attribute(QStringLiteral("filename_text")).value_or(QString());
      code->bgcolor = element.intAttribute(QStringLiteral("bgcolor"));
      code->textcolor = element.intAttribute(QStringLiteral("textcolor"));
      code->id = element.intAttribute(QStringLiteral("id"));
      // Taken before the push, so the size is the new code's index: the first code gets 0. If id 7
      // comes at index 0 and again at 3, the map ends with 3.
      lastCodeOfId_[code->id] = int(model_.statusCodes.size());
      model_.statusCodes.push_back(std::move(code));
      return;
    }
    if (lastProject_ != nullptr) allowStatus(*lastProject_, element.intAttribute(QStringLiteral("id")));
  }

  // The last code of that id read so far is the one allowed (a list may
  // hold an id twice).
  void allowStatus(ProjectType& project, int id) {
    const auto code = lastCodeOfId_.find(id);
    if (code == lastCodeOfId_.end()) {
      writelog("the statuscode '%i' in project \"%s\" in project file (projects.XML) does not exist", id, project.name);
      return;
    }
    project.allowedStatusCodes.push_back(code->second);
  }

  void project(const QuorvaneElement& element) {
    auto project = std::make_unique<ProjectType>();
    project->name = element.attribute(QStringLiteral("name")).value_or(QString());
    project->filename_text = element.attribute(QStringLiteral("filename_text")).value_or(QString());
    project->id = element.intAttribute(QStringLiteral("id"));
    project->project_group_id = element.intAttribute(QStringLiteral("project_group_id"), -1);
    if (const auto codes = element.attribute(QStringLiteral("statuscodes"))) {
      // A list such as "3, 5,,8" gives 3, 5 and 8: empty parts are skipped and blanks around a
      // number are trimmed.
      for (const QString& id : codes->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        allowStatus(*project, static_cast<int>(leadingDecimal(id.trimmed())));
      }
    }
    lastProject_ = project.get();
    model_.projects.push_back(std::move(project));
  }

  serverFolderType& projectGroup(const QuorvaneElement& element, serverFolderType& parent) {
    auto group = std::make_unique<serverFolderType>();
    group->name = element.attribute(QStringLiteral("name")).value_or(QString());
    group->id = element.intAttribute(QStringLiteral("id"));
    group->parentGroup = &parent;
    parent.childGroups.push_back(group.get());
    model_.projectGroups.push_back(std::move(group));
    // This refers to the group itself and not to its slot in the vector, so it stays valid while
    // nested groups make the vector grow.
    return *model_.projectGroups.back();
  }

  void page(const QuorvaneElement& element) {
    if (lastProject_ == nullptr) return;
    // Both lists grow together, so the same index in each belongs to one page range.
    lastProject_->pagefrom.push_back(element.intAttribute(QStringLiteral("pagefrom")));
    lastProject_->pageto.push_back(element.intAttribute(QStringLiteral("pageto")));
  }

  FlowModel& model_;
  ProjectType* lastProject_ = nullptr;
  std::unordered_map<int, int> lastCodeOfId_;  // status-code id -> its index in the list
};

}  // namespace

RetiredProjectList applyProjectList(FlowModel& model, const QuorvaneReply& update) {
  std::lock_guard lock(model.quorvaneListsLock);
  RetiredProjectList retired;
  retired.statusCodes = std::move(model.statusCodes);
  retired.projectGroups = std::move(model.projectGroups);
  retired.projects = std::move(model.projects);
  // A moved-from vector has no guaranteed content, so the lists are emptied explicitly before the
  // builder appends to them.
  model.statusCodes.clear();
  model.projectGroups.clear();
  model.projects.clear();
  retired.root = std::exchange(model.projectGroupRoot, std::make_unique<serverFolderType>());
  ListBuilder(model).read(update.root, *model.projectGroupRoot);
  for (const auto& project : model.projects) {
    std::vector<int>& allowed = project->allowedStatusCodes;
    // Sorting comes first because unique() drops only neighbouring equals: 4, 2, 4 becomes 2, 4, 4
    // and then 2, 4.
    std::sort(allowed.begin(), allowed.end());
    allowed.erase(std::unique(allowed.begin(), allowed.end()), allowed.end());
    allowed.shrink_to_fit();
  }
  return retired;
}

bool writeProjectsFile(CSave& writer, const QString& path, const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  // The text route is taken only if encoding the decoded text again gives the same bytes. Invalid
  // UTF-8, anything the decoder changed or a NUL character sends the bytes to disk as they came.
  if (decoder.hasError() || text.toUtf8() != bytes || text.contains(QChar(0))) {
    return platform::writeFileAtomically(path, bytes);
  }
  // Held from reset to save, because the writer is shared and its buffer must not be mixed with
  // another file's text.
  std::lock_guard lock(writer.mutex());
  writer.reset(bytes.size(), true);
  writer.append(text);
  return writer.saveFile(CSave::noBackup, path);
}
