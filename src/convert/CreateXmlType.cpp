// The body of the Create XML convert type (ConvertTypes.h): the action's
// settings handed to the Fix and Split XML writers.
#include "actions/AConvert.h"
#include "actions/StyleSheet.h"
#include "app/Logs.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/types/CreateXml.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"

#include <cstdint>

void createXml(ConvertJob& job) {
  const actions::AConvert& action = job.action;
  debugLog("AConvert::convertToXML %s%s %x", job.file.folder, job.file.name, traceAddress(&job.file));
  convert::CreateXmlJob xml;
  xml.sourcePath = job.file.tempName;
  xml.fileFolder = job.file.folder;
  xml.fileName = job.file.name;
  xml.destinationFolder = action.destinationFolder ? action.destinationFolder->path() : QString();
  if (!xml.destinationFolder.endsWith(u'/')) xml.destinationFolder += u'/';
  const auto& settings = action.typeSettings<actions::CreateXmlSettings>();
  xml.xmlType = settings.type;
  xml.enableStyling = settings.enableStyling;
  xml.elementName = action.commandLine;
  // The processor is made anew for every conversion that styles, so an
  // edited style sheet takes effect with the next file.
  std::shared_ptr<const actions::StyleSheet> styleSheet;
  if (xml.xmlType == 0 && xml.enableStyling) {
    styleSheet = actions::StyleSheet::load(action.filePath);
    xml.styleSheet = styleSheet.get();
  }
  convert::convertToXML(xml);
}
