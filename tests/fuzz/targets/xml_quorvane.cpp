// A document through the XML to Quorvane action as a hot folder hands it
// over: items completed and checked against a model of two project groups
// and three projects, duplicates removed, the result validated against a
// schema. Parts split at "%%": the document, the schema (empty: none), the
// action's attributes (empty: a fixed set). No Quorvane client: the post
// fails, as the tests' runs do.
#include "FuzzSupport.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/flow/ActionEnvironment.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/ModelServices.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/SchemaCollection.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/XmlDocHandle.h"

#include <libxml/parser.h>

#include <memory>

namespace {

XmlDocHandle parse(const QByteArray& bytes) {
  return XmlDocHandle(
      xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR));
}

void addGroup(FlowModel& model, int id, const char* name) {
  auto group = std::make_unique<serverFolderType>();
  group->id = id;
  group->name = QLatin1String(name);
  model.projectGroups.push_back(std::move(group));
}

ProjectType& addProject(FlowModel& model, int id, const char* name, const char* code, int group) {
  auto project = std::make_unique<ProjectType>();
  project->id = id;
  project->name = QLatin1String(name);
  project->filename_text = QLatin1String(code);
  project->project_group_id = group;
  model.projects.push_back(std::move(project));
  return *model.projects.back();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const QString scratch = fuzzsupport::scratchFolder();
  Logs::instance().setFolder(scratch);
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);

  ModelServices services;
  FlowModel& model = services.flowModel;
  addGroup(model, 7, "Magazines");
  addGroup(model, 8, "Books");
  addProject(model, 11, "Spring", "SPR", 7);
  addProject(model, 12, "Novel", "BK1", 8);
  ProjectType& paged = addProject(model, 13, "Paged", "PG", 7);
  paged.pagefrom = {1};
  paged.pageto = {4};
  if (parts.size() > 1) {
    if (const XmlDocHandle schema = parse(parts[1]); schema && xmlDocGetRootElement(schema.get())) {
      model.schemas.add(xmlDocGetRootElement(schema.get()));
    }
  }

  const QByteArray attributes = parts.size() > 2 && !parts[2].trimmed().isEmpty()
                                    ? parts[2].trimmed()
                                    : QByteArray("setprojectgroup=\"0\" setpc=\"0\" setstatus=\"1\" statusid=\"3\" uploadids=\"5\"");
  const XmlDocHandle element = parse("<action type=\"XML2Quorvane\" " + attributes + "/>");
  if (!element || !xmlDocGetRootElement(element.get())) return 0;
  std::unique_ptr<actions::ActionNode> read = actions::readAction(xmlDocGetRootElement(element.get()), {});
  if (!read) return 0;
  auto& action = static_cast<actions::ActionNode&>(addFlowNode(model.root(), std::move(read)));

  File file;
  file.name = QStringLiteral("job.xml");
  file.folder = scratch + QStringLiteral("in/");
  file.tempName = fuzzsupport::writeScratchFile(QStringLiteral("temp/job.xml"), parts[0]);
  ActionEnvironment environment{services};
  try {
    action.doAction(file, environment);
  } catch (const CWException&) {
  }
  return 0;
}
