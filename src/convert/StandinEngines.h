// Plugs the stand-ins of outside components into the conversion worker's
// engine slots (ConvertEngines.h): the ImageCompare component, Distiller
// (with its job-options list, built here once per program run), Acrobat's
// application and view document for the save-as type, and Acrobat's
// document object for the Render type's engine 0.
#pragma once

#include "convert/ConvertEngines.h"

#include <memory>

namespace platform {
class IniProfile;
}
namespace platform::standin {
class AcrobatPDDoc;
class ImageCompare;
}

// The ImageCompare component held in its slot.
class ImageCompareEngine : public ConvertEngine {
 public:
  explicit ImageCompareEngine(std::unique_ptr<platform::standin::ImageCompare> component);
  ~ImageCompareEngine() override;
  platform::standin::ImageCompare& component() { return *component_; }

 private:
  std::unique_ptr<platform::standin::ImageCompare> component_;
};

// Acrobat's "AcroExch.PDDoc" object held in its slot; the open document is
// closed when the conversion ends.
class AcrobatDocumentEngine : public ConvertEngine {
 public:
  explicit AcrobatDocumentEngine(std::unique_ptr<platform::standin::AcrobatPDDoc> document);
  ~AcrobatDocumentEngine() override;
  void releaseConversion() override;
  platform::standin::AcrobatPDDoc& document() { return *document_; }

 private:
  std::unique_ptr<platform::standin::AcrobatPDDoc> document_;
};

// `registry`: registry.ini (null: no registry, so no Distiller profiles and
// no Acrobat settings).
void plugInStandins(ConvertEngines& engines, std::shared_ptr<platform::IniProfile> registry);
