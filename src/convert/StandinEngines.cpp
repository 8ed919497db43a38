/*
 * Fills the engine slots with factories that build an engine when called and give null if its
 * component cannot be created. Each wrapper owns its component. The registry, when there is one,
 * supplies the Distiller profiles and receives the Acrobat settings before it is handed on.
 */
#include "convert/StandinEngines.h"

#include "convert/types/DistillerEngine.h"
#include "convert/types/SaveAsEngines.h"
#include "platform/IniProfile.h"
#include "standins/AcrobatPDDoc.h"
#include "standins/AcrobatSaveAsRegistry.h"
#include "standins/DistillerProfiles.h"
#include "standins/ImageCompare.h"

ImageCompareEngine::ImageCompareEngine(std::unique_ptr<platform::standin::ImageCompare> component)
    : component_(std::move(component)) {}

// Defined here because the header only declares the component's type, and unique_ptr needs the
// full type to delete it.
ImageCompareEngine::~ImageCompareEngine() = default;

AcrobatDocumentEngine::AcrobatDocumentEngine(std::unique_ptr<platform::standin::AcrobatPDDoc> document)
    : document_(std::move(document)) {}

AcrobatDocumentEngine::~AcrobatDocumentEngine() = default;

// Only the open document is closed; the object stays owned by the engine.
void AcrobatDocumentEngine::releaseConversion() { document_->close(); }

void plugInStandins(ConvertEngines& engines, std::shared_ptr<platform::IniProfile> registry) {
  engines.setFactory(EngineSlot::imageCompare, []() -> std::unique_ptr<ConvertEngine> {
    auto component = platform::standin::ImageCompare::create();
    if (!component) return nullptr;
    return std::make_unique<ImageCompareEngine>(std::move(component));
  });
  engines.setFactory(EngineSlot::acrobatDocument, []() -> std::unique_ptr<ConvertEngine> {
    QString error;
    auto document = platform::standin::AcrobatPDDoc::create(error);
    if (!document) return nullptr;
    return std::make_unique<AcrobatDocumentEngine>(std::move(document));
  });
  // The job-options list is built once per program run.
  auto profiles = std::make_shared<const platform::standin::DistillerProfiles>(
      registry ? platform::standin::DistillerProfiles::fromRegistry(*registry) : platform::standin::DistillerProfiles());
  // The captured pointer shares one read-only list among all engines this factory makes and keeps
  // it alive.
  engines.setFactory(EngineSlot::distiller, [profiles]() -> std::unique_ptr<ConvertEngine> {
    return DistillerEngine::create(profiles);
  });
  // The stand-in Acrobat is installed with the program.
  if (registry) platform::standin::installAcrobatSettings(*registry);
  // The registry is moved away here, so its other uses must stay above this call.
  plugInAcrobatSaveAs(engines, std::move(registry));
}
