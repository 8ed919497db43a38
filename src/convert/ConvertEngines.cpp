/*
 * Fills the engine slots an action needs and empties them again. initEngines walks setUpSteps and
 * calls get for each step the action needs; get returns the held object or asks the slot's factory
 * for one, and throws when that gives none. Factories therefore have to be set before the first
 * use. releaseEngines ends the current conversion in the held engines and, when full, destroys
 * them in releaseOrder.
 */
#include "convert/ConvertEngines.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/files/File.h"

#include <cstring>

namespace {

using actions::RenderType;
using actions::SplitType;

// The conversion type is tested first, so split settings are read only from a split action.
bool splitsWith(const actions::AConvert& a, SplitType splitter) {
  return a.conversion() == ConvertType::splitPdf && a.typeSettings<actions::SplitPdfSettings>().type == splitter;
}

// A failing step throws out of initEngines: slots filled by earlier steps stay filled, later ones
// are not tried. A failureText with %s is used as a format, the others as plain text.
struct SetUpStep {
  EngineSlot slot;
  bool (*needed)(const actions::AConvert& action);
  const char* failureText;
};

// The set-up order of initEngines.
const SetUpStep setUpSteps[] = {
    {EngineSlot::pdfToolkit35, [](const actions::AConvert& a) { return splitsWith(a, SplitType::toolkit35); },
     "Could not load APTOOLKIT.OCX 3.5.2 SP6 (5208)"},
    {EngineSlot::pdfToolkit4, [](const actions::AConvert& a) { return splitsWith(a, SplitType::toolkit4); },
     "Could not load APTK4S.dll"},
    {EngineSlot::pdfLibrary,
     [](const actions::AConvert& a) {
       return a.conversion() == ConvertType::encryptPdf || a.conversion() == ConvertType::mergePdfs ||
              splitsWith(a, SplitType::pdfLibrary);
     },
     "Could not init dynapdf"},
    {EngineSlot::acrobatDocument,
     [](const actions::AConvert& a) {
       return (a.conversion() == ConvertType::render && a.typeSettings<actions::RenderSettings>().type == RenderType::acrobat) ||
              splitsWith(a, SplitType::acrobat);
     },
     "Could not Init AcroExch.PDDoc %s"},
    {EngineSlot::acrobatApplication, [](const actions::AConvert& a) { return a.conversion() == ConvertType::acrobatSaveAs; },
     "Could not Init AcroExch.App %s"},
    {EngineSlot::acrobatView, [](const actions::AConvert& a) { return a.conversion() == ConvertType::acrobatSaveAs; },
     "Could not Init AcroExch.AVDoc %s"},
    {EngineSlot::imageCompare,
     [](const actions::AConvert& a) {
       return a.conversion() == ConvertType::compareImage && a.typeSettings<actions::CompareImageSettings>().type == 1;
     },
     "Could not init ImageCompare.dll"},
    {EngineSlot::distiller, [](const actions::AConvert& a) { return a.conversion() == ConvertType::distiller; },
     "Could not initialize distiller"},
    {EngineSlot::xmlDocument, [](const actions::AConvert& a) { return a.conversion() == ConvertType::createXml; },
     "Could not init XML interface"},
};

const EngineSlot releaseOrder[] = {
    EngineSlot::distiller,       EngineSlot::pdfToolkit35, EngineSlot::pdfToolkit4,        EngineSlot::pdfLibrary,
    EngineSlot::acrobatDocument, EngineSlot::acrobatView,  EngineSlot::acrobatApplication, EngineSlot::xmlDocument,
    EngineSlot::imageCompare,    EngineSlot::ghostscript,
};
// A slot added to EngineSlot stops the build until releaseOrder has as many entries; a slot left
// out of the list would stay held after a full release.
static_assert(std::size(releaseOrder) == std::size_t(EngineSlot::count));

}  // namespace

ConvertEngines::ConvertEngines() = default;

ConvertEngines::~ConvertEngines() { releaseEngines(true); }

void ConvertEngines::setFactory(EngineSlot slot, Factory factory) { factories_[index(slot)] = std::move(factory); }

void ConvertEngines::initEngines(const actions::AConvert& action) {
  for (const SetUpStep& step : setUpSteps) {
    if (step.needed(action)) get(step.slot, step.failureText);
  }
}

ConvertEngine& ConvertEngines::get(EngineSlot slot, const char* failureText) {
  std::unique_ptr<ConvertEngine>& held = slots_[index(slot)];
  // An empty std::function would throw when called, hence the test. A null result leaves the slot
  // empty, so the next call asks the factory again.
  if (!held && factories_[index(slot)]) held = factories_[index(slot)]();
  // The Acrobat texts carry the component's error message; ours has none.
  if (held) return *held;
  if (std::strstr(failureText, "%s")) throwFail(failureText, QStringLiteral("(not installed)"));
  throwFail("%s", QString::fromLatin1(failureText));
}

void ConvertEngines::drop(EngineSlot slot) { slots_[index(slot)].reset(); }

void ConvertEngines::releaseEngines(bool full) {
  // Conversions end in every held engine before the first one is destroyed.
  for (auto& held : slots_) {
    if (held) held->releaseConversion();
  }
  if (!full) return;
  // Distiller first, the Acrobat application after its documents.
  for (const EngineSlot slot : releaseOrder) drop(slot);
}

bool ConvertEngines::handleAcrobatCrash(const QString& message, const char* place, File& file) {
  debugLog("acrobatException %s %s", QString::fromLatin1(place), message.left(1999));
  drop(EngineSlot::acrobatDocument);
  drop(EngineSlot::acrobatView);
  drop(EngineSlot::acrobatApplication);
  // With the counter at 0, the first crash makes it 1 and gives true; the second makes it 2 and
  // gives false.
  return ++file.editExtras().convertCounter <= 1;
}
