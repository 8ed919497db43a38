/*
 * Builds the application and view engines on demand and runs the document's saveAs while turning
 * Acrobat's dialogs into error text. The view factory borrows the application held in its slot, so
 * that slot must be filled first. The dialog pass walks a window tree, gathering texts and noting
 * whether a button exists to click.
 */
#include "convert/types/SaveAsEngines.h"

#include "app/Logs.h"
#include "platform/IniProfile.h"
#include "standins/StandinFaults.h"

void plugInAcrobatSaveAs(ConvertEngines& engines, std::shared_ptr<platform::IniProfile> registry) {
  // The captured shared pointer keeps the registry alive as long as the factory, since the
  // application gets only a raw pointer.
  engines.setFactory(EngineSlot::acrobatApplication, [registry]() -> std::unique_ptr<ConvertEngine> {
    auto app = platform::standin::AcrobatApp::create(registry.get());
    if (!app) return nullptr;
    return std::make_unique<AcrobatAppEngine>(std::move(app));
  });
  engines.setFactory(EngineSlot::acrobatView, [&engines]() -> std::unique_ptr<ConvertEngine> {
    auto* app = dynamic_cast<AcrobatAppEngine*>(engines.held(EngineSlot::acrobatApplication));
    if (!app) return nullptr;
    auto document = platform::standin::AcrobatAVDoc::create(app->app());
    if (!document) return nullptr;
    return std::make_unique<AcrobatViewEngine>(app->app(), std::move(document));
  });
}

int CJSObject::saveAs(const QString& path, const QString& conversionId, const platform::standin::ProgramRunner& run) {
  // Acrobat without JavaScript: the call cannot be made.
  if (!object_) throw platform::standin::AutomationError("The document has no JavaScript object.");
  return object_->saveAs(path, conversionId, run);
}

void CJSObject::watchDialogs() {
  const platform::standin::StandinWindow* dialog = nullptr;
  for (const char* title : {"Adobe Acrobat", "Warnings and errors", "Warning: JavaScript Window - "}) {
    dialog = desktop_.findDialog(QLatin1String(title));
    if (dialog) break;
  }
  // Without a dialog the earlier text stays, so an error raised by Open is still there after
  // saveAs.
  if (!dialog) return;
  buttonFound_ = false;
  errorText_ = QStringLiteral("acrobat error : ");
  collectOne(*dialog);
  if (!dialog->children.empty()) collectWindow(dialog->children, 0, true);
  debugLog("CJSObject %lu %s ", buttonFound_ ? 1ul : 0ul, errorText_);
  if (buttonFound_) desktop_.click(dialog);
}

void CJSObject::collectWindow(const std::vector<platform::standin::StandinWindow>& level, std::size_t index,
                              bool withSiblings) {
  if (withSiblings) {
    // Siblings go first: a level A, B, C is read as B, C, A, each followed by its own children.
    for (std::size_t following = index + 1; following < level.size(); ++following) collectWindow(level, following, false);
  }
  const platform::standin::StandinWindow& window = level.at(index);
  collectOne(window);
  // The emptiness test matters: at(0) would throw on a window without children.
  if (!window.children.empty()) collectWindow(window.children, 0, true);
}

void CJSObject::collectOne(const platform::standin::StandinWindow& window) {
  const QString text = window.text.left(500);
  const QString className = window.className.left(30);
  // Tree views come before the empty-text test because their content is in the items, not the
  // caption.
  if (className == QLatin1String("SysTreeView32")) {
    for (const QString& item : window.treeItems) errorText_ += u' ' + item;
    return;
  }
  if (text.isEmpty() || className.isEmpty()) return;
  // A button's caption stays out of the error text; it only permits the click.
  if (className == QLatin1String("Button")) {
    buttonFound_ = true;
  } else {
    errorText_ += u' ' + text;
  }
}
