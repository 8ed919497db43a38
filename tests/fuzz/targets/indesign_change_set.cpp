// A change set of the socket link applied to a document of the InDesign
// stand-in, as the InDesign worker applies it: texts of pages, frames and
// table cells changed, then a preview exported and the changes undone, or
// (savechange="1") the document saved with its backup and activation file.
// The input is the document, then the change set, split at "%%". The
// stand-in runs as the program runs it, a child process (built beside the
// target), started once; the document is written afresh and closed for
// every input. The stand-in must survive every change set: a new process
// afterwards is a fault. The input's size chooses the language layer.
#include "FuzzSupport.h"

#include "indesign/CInDesign.h"
#include "indesign/ChangeSet.h"
#include "model/xml/XmlDocHandle.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The worker and its stand-in, for the life of the process.
struct Worker {
  Worker() {
    InDesignEnvironment environment;
    environment.launch.program =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/../../src/vandrel-indesign-standin");
    environment.launch.socketParent = folder.path();
    environment.launch.systemFonts = false;
    environment.launch.startTimeout = std::chrono::milliseconds(20'000);
    environment.launch.callTimeout = std::chrono::milliseconds(20'000);
    inDesign = std::make_shared<CInDesign>(std::move(environment));
    inDesign->editSettings([](InDesignSettings& settings) { settings.languageIds = QStringLiteral(";en;de;"); });
  }
  QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/vandrel-fuzz-indesign-XXXXXX")};
  std::shared_ptr<CInDesign> inDesign;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Worker worker;
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  if (parts.size() < 2) return 0;
  const QByteArray& changeSet = parts[1];
  const XmlDocHandle request(xmlReadMemory(changeSet.constData(), int(changeSet.size()), nullptr, nullptr,
                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!request || !xmlDocGetRootElement(request.get())) return 0;
  fuzzsupport::clearScratch();
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("job/x.indd"), parts[0]);
  const QString activation = fuzzsupport::scratchFolder() + QStringLiteral("activate/");
  QDir().mkpath(activation);

  CInDesign& inDesign = *worker.inDesign;
  inDesign.CreateInstance();
  const pid_t standin = inDesign.processId();
  if (standin <= 0) std::abort();
  CInDesignDoc* changed = inDesign.getDocument(path, QStringLiteral("x.indd"), QStringLiteral("P1"), false);
  changed->previewPath = fuzzsupport::scratchFolder() + QStringLiteral("preview.jpg");
  static const QString languages[] = {QString(), QStringLiteral("en"), QStringLiteral("de")};
  indesign::makeChanges(*changed, xmlDocGetRootElement(request.get()), languages[size % 3], activation);
  inDesign.deleteDocument(changed);
  if (inDesign.processId() != standin) std::abort();
  return 0;
}
