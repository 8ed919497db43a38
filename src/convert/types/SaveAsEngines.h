// Acrobat's engine slots for the save-as type: the application and the view
// document (stand-ins of standins/AcrobatSaveAs.h), and `CJSObject`,
// the client of the document's JavaScript object with the dialog watcher.
//
// Linux mapping: the watcher is no thread polling the desktop every 150 ms.
// The stand-in's dialogs do not block its calls; they wait on its desktop,
// which `CJSObject::watchDialogs` reads after each call that may raise one
// (Open, saveAs): the same dialogs are found, read and clicked, in the same
// order, with no thread and no wait.
#pragma once

#include "convert/ConvertEngines.h"
#include "standins/AcrobatSaveAs.h"

#include <memory>
#include <vector>

namespace platform {
class IniProfile;
}

class AcrobatAppEngine : public ConvertEngine {
 public:
  explicit AcrobatAppEngine(std::unique_ptr<platform::standin::AcrobatApp> app) : app_(std::move(app)) {}
  platform::standin::AcrobatApp& app() { return *app_; }

 private:
  std::unique_ptr<platform::standin::AcrobatApp> app_;
};

class AcrobatViewEngine : public ConvertEngine {
 public:
  AcrobatViewEngine(platform::standin::AcrobatApp& app, std::unique_ptr<platform::standin::AcrobatAVDoc> document)
      : app_(app), document_(std::move(document)) {}
  // Closes the document without saving.
  void releaseConversion() override { document_->Close(); }
  platform::standin::AcrobatApp& app() { return app_; }
  platform::standin::AcrobatAVDoc& document() { return *document_; }

 private:
  platform::standin::AcrobatApp& app_;  // its slot is emptied after this one
  std::unique_ptr<platform::standin::AcrobatAVDoc> document_;
};

// Fills the two slots' factories: the view document needs the application
// (made first by initEngines).
void plugInAcrobatSaveAs(ConvertEngines& engines, std::shared_ptr<platform::IniProfile> registry);

class CJSObject {
 public:
  // An unbound object watching `desktop`.
  explicit CJSObject(platform::standin::AcrobatDesktop& desktop) : desktop_(desktop) {}

  void attach(platform::standin::AcrobatJSObject* object) { object_ = object; }
  // Calls saveAs with (path, conversion id), or (path) alone without an id.
  // Throws AutomationError when the object is missing or Acrobat crashes.
  int saveAs(const QString& path, const QString& conversionId, const platform::standin::ProgramRunner& run);

  // One pass of the watcher: the first dialog titled "Adobe Acrobat",
  // "Warnings and errors" or "Warning: JavaScript Window - " gives the error
  // text ("acrobat error : " and each text of its windows) and its last
  // button is clicked.
  void watchDialogs();
  const QString& errorText() const { return errorText_; }

 private:
  // The window walk: with siblings, the windows following `index` on its
  // level first (each without its own), then the window, then its children.
  void collectWindow(const std::vector<platform::standin::StandinWindow>& level, std::size_t index, bool withSiblings);
  void collectOne(const platform::standin::StandinWindow& window);

  platform::standin::AcrobatDesktop& desktop_;
  platform::standin::AcrobatJSObject* object_ = nullptr;
  bool buttonFound_ = false;
  QString errorText_;
};
