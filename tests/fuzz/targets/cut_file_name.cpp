// A filename template read from Vandrel.XML cutting a name from a hot folder
// into project code, project group and item code, with and without pages;
// the item code then read as a split action's page list, and the names of
// the pages made from the name. Parts split at "%%": the template element's
// attributes, the name (its first line).
#include "ScratchConfiguration.h"

#include "actions/split/SplitPageList.h"
#include "model/flow/FilenameTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  fuzzsupport::ScratchConfiguration configuration;
  const QByteArray settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel type=\"vandrel_setup\">"
                              "<templatelist><template name=\"T\" " +
                              parts[0] + "/></templatelist></vandrel>\n";
  configuration.file.loadXMLData(settings);
  const auto& definitions = configuration.model.filenameTemplates();
  if (definitions.empty()) return 0;
  const filenameTemplateType& definition = *definitions.front();
  const QString name =
      parts.size() > 1 ? QString::fromUtf8(parts[1]).section(QLatin1Char('\n'), 0, 0) : QStringLiteral("AB12345CD.pdf");
  definition.matchFileName(name);
  for (const bool pages : {false, true}) {
    const FileNameParts cut = definition.cutFileName(name, pages, pages);
    if (!cut.error.isEmpty()) continue;
    for (const QChar separator : {QChar(), QChar(u'-')}) {
      const actions::PageListResult list = actions::pageListFromItemCode(cut.itemCode, separator, 12);
      for (std::size_t page = 0; page < list.pages.size() && page < 4; ++page) {
        const QString text = actions::pageNumberText(list.pages[page], int(cut.itemCode.size() % 9));
        actions::replacedPageName(name, cut.itemStart, cut.itemEnd, text);
        actions::insertedPageName(name, cut.itemStart, text);
      }
    }
  }
  return 0;
}
