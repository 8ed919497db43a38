/*
 * Drives Photoshop through a chain of events: open, optionally play, save, close. One descriptor
 * carries the arguments of them all, so what it holds has to be right before each event. A refused
 * event becomes a CWException and a crash an AutomationError; both are kept in a local variable
 * until the Photoshop objects are released, and only then is the failure thrown.
 */
#include "indesign/PhotoshopAction.h"

#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "indesign/CPhotoShop.h"
#include "indesign/PhotoshopFormats.h"
#include "model/files/File.h"
#include "model/files/FileNameText.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"

#include <optional>

using namespace platform::standin;

namespace {

constexpr int dialogMode = 2;  // no dialogs

QString errorText(const AutomationError& e) { return QString::fromStdString(e.what()); }

// Prepares the arguments of a close event but does not send it; callers still execute "Cls ".
// Clearing first removes the keys of the event before, such as the save's output path.
void closeWithoutSaving(ActionDescriptor& descriptor) {
  descriptor.clear();
  descriptor.putEnumerated(charId("Svng"), charId("YsN "), charId("N   "));
}

// The objects of one file's events, released at its end.
struct EventObjects {
  std::optional<PhotoshopControl> control;
  std::optional<ActionDescriptor> main;
  std::optional<ActionDescriptor> options;
  // True from a successful open to a successful close; it decides whether cleanUp still has a
  // document to close.
  bool documentOpen = false;

  // Runs after success and after every failure; nothing here throws.
  void cleanUp() {
    // Reached with an open document when playing, saving or the normal close was refused. The
    // result of this close is not checked, and an error is just logged, so that the first failure
    // remains the one reported.
    if (documentOpen && control && main) {
      try {
        closeWithoutSaving(*main);
        control->executeAction(charId("Cls "), *main, dialogMode);
      } catch (const AutomationError& e) {
        debugLog("COM error %lu error %s %s %s", e.code(), errorText(e), QStringLiteral("Adobe Photoshop"), errorText(e));
      }
    }
    if (main) main->clear();
    options.reset();
    main.reset();
    control.reset();
  }
};

}  // namespace

void photoshopAction(CPhotoShop& worker, actions::AConvert& action, File& file) {
  debugLog("AConvert::photoshopAction %s%s %x", file.folder, file.name, traceAddress(&file));
  const auto& settings = action.typeSettings<actions::PhotoshopActionSettings>();
  const auto format = static_cast<std::uint32_t>(settings.saveFormat);
  // The index is needed for the extension alone; the save event gets the class code itself. With
  // the code of "JPEG" the output name ends in JPG.
  const int index = photoshopFormatIndex(format);
  // Only a hand-edited settings file holds another code.
  if (index < 0) throwFail("Unknown Photoshop save format %lu", static_cast<unsigned long>(format));
  const QString outputName = changeExtension(file.name, QLatin1String(photoshopSaveFormats[index].extension), true);
  const QString output =
      platform::joinPath(action.destinationFolder ? action.destinationFolder->path() : QString(), outputName);

  PhotoshopApplication* application = worker.application();
  if (!application) throwW("Photoshop is not running");
  EventObjects objects;
  // Holds the failure while cleanUp runs, since throwing at once would leave the document open.
  std::optional<CWException> failure;
  try {
    objects.control.emplace(application->makeControl());
    objects.main.emplace(application->makeDescriptor());
    objects.options.emplace(application->makeDescriptor());
    PhotoshopControl& control = *objects.control;
    ActionDescriptor& main = *objects.main;

    main.putPath(charId("null"), file.tempName);
    // A true result means that Photoshop refused the event; the worker then holds the error text.
    if (worker.checkResult(control.executeAction(charId("Opn "), main, dialogMode))) {
      throwFail("Error opening file : %s", worker.lastErrorText());
    }
    objects.documentOpen = true;

    if (settings.usePsAction) {
      // The action's filePath is the name to play, unless the destination list is in use: then the
      // text of the entry that matches this file replaces it.
      QString name = action.filePath;
      if (action.destinationListInUse()) name = action.destinationPrefixes->findMatch(file, nullptr, true, nullptr)->text;
      ActionReference reference = application->makeReference();
      // The action is named alone, without its action set.
      reference.putName(charId("Actn"), name);
      main.putReference(charId("null"), reference);
      if (worker.checkResult(control.executeAction(charId("Ply "), main, dialogMode))) {
        throwFail("Error performing action %s : %s", name, worker.lastErrorText());
      }
      // The save reuses this descriptor, so the reference to the played action must be gone.
      main.clear();
    }

    // The options are never filled: the format's own defaults apply.
    main.putPath(charId("In  "), output);
    main.putObject(charId("As  "), format, *objects.options);
    if (worker.checkResult(control.executeAction(charId("save"), main, dialogMode))) {
      throwFail("Error while saving (try manually in photoshop the selected output format might be incompatible with "
              "input file) %s : %s",
              output, worker.lastErrorText());
    }

    // If this close is refused, documentOpen is still true and cleanUp tries once more.
    closeWithoutSaving(main);
    if (worker.checkResult(control.executeAction(charId("Cls "), main, dialogMode))) {
      throwFail("Error while closing doc : %s", worker.lastErrorText());
    }
    objects.documentOpen = false;
  } catch (const AutomationError& e) {
    debugLog("photoshop error COMcrash %lu %s", e.code(), errorText(e));
    // Stored before the restart, because the error texts describe the crash and the restart may
    // throw.
    failure = CWException(platform::formatText("photoshop crashed while processing file, error %lu %s", e.code(),
                                               errorText(e)));
    // The objects belonged to the ended application. A failed re-creation
    // leaves at once with its own failure.
    objects.documentOpen = false;
    objects.control.reset();
    worker.restartApp();
  } catch (const CWException& e) {
    failure = e;
  }
  // After a crash documentOpen is false, so this sends no event to the restarted application and
  // just releases the descriptors.
  objects.cleanUp();
  if (failure) throw *failure;
}
