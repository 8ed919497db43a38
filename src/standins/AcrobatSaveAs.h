// Stand-in for Acrobat as the save-as conversion drives it: the application
// ("AcroExch.App"), the view document ("AcroExch.AVDoc") with its PDDoc, the
// first page's size, and the document's JavaScript object with saveAs.
// The conversions are done with Ghostscript (PDF, EPS, PostScript, images,
// text) and Magick++ (JPEG 2000), run through the caller's runner; the text
// formats (HTML, XML, RTF, Word) are made from the text Ghostscript extracts.
//
// Acrobat reads the resolution of each image conversion ("iResolution",
// AcrobatSaveAsRegistry.h) when it starts: a changed value is used only by
// the next application object, as with the real program.
//
// Acrobat's modal dialogs appear on the stand-in's desktop (`dialogs()`):
// the save-as conversion's dialog watcher reads their windows and clicks
// their buttons away.
//
// One application per user thread; its documents and JavaScript objects
// are used on that thread and live shorter than it.
//
// Fault switches: acrobat.create (the objects cannot be made), acrobat.open
// (Open fails with Acrobat's dialog), acrobat.crash (an automation error from
// saveAs), acrobat.hang (Ghostscript runs for ever), acrobat.dialog (saveAs
// shows an alert; its text is VANDREL_STANDIN_DIALOG, or Acrobat's own).
#pragma once

#include "pdf/PdfDocument.h"
#include "standins/ProgramRunner.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class IniProfile;
}

namespace platform::standin {

// A window of a dialog: the watcher walks them as it walks Acrobat's.
struct StandinWindow {
  QString className;  // "#32770", "Static", "Button", "SysTreeView32"
  QString text;
  std::vector<StandinWindow> children;
  // The items of a tree view, in pre-order (an item, its children, its next sibling).
  QStringList treeItems;
};

// The top-level dialogs Acrobat shows.
class AcrobatDesktop {
 public:
  void show(StandinWindow dialog) { dialogs_.push_back(std::move(dialog)); }
  // The first dialog of class "#32770" titled exactly `title`; null: none.
  const StandinWindow* findDialog(const QString& title) const;
  // Clicks a button of `dialog`: the dialog closes.
  void click(const StandinWindow* dialog);

 private:
  std::vector<StandinWindow> dialogs_;
};

class AcrobatApp {
 public:
  // Null when the object cannot be made. Reads the resolutions now.
  static std::unique_ptr<AcrobatApp> create(IniProfile* registry);
  AcrobatDesktop& desktop() { return desktop_; }
  // The resolution of a conversion as read at the start (2 when none).
  unsigned long resolution(const QString& conversionId) const;

 private:
  AcrobatApp() = default;
  AcrobatDesktop desktop_;
  QHash<QString, unsigned long> resolutions_;  // by conversion id, lower case
};

// A page's size in points, as 16-bit values.
struct AcrobatPoint {
  std::int16_t x = 0, y = 0;
};

class AcrobatJSObject;

class AcrobatAVDoc {
 public:
  // Null when the object cannot be made.
  static std::unique_ptr<AcrobatAVDoc> create(AcrobatApp& app);
  ~AcrobatAVDoc();

  // True when the PDF opened; false with Acrobat's alert on the desktop.
  bool Open(const QString& path, const QString& title);
  // Closes the document without saving.
  void Close();
  bool isOpen() const { return document_.has_value(); }

  // PDDoc of the open document.
  int GetNumPages() const;
  // The size of the page (0 is the first) as Acrobat gives it: the crop box,
  // turned by the page's rotation; none for a page that does not exist.
  std::optional<AcrobatPoint> pageSize(int index) const;
  // The document's JavaScript object; null without an open document.
  AcrobatJSObject* GetJSObject();

 private:
  explicit AcrobatAVDoc(AcrobatApp& app) : app_(app) {}
  AcrobatApp& app_;
  QString path_;
  std::optional<pdf::PdfDocument> document_;
  std::unique_ptr<AcrobatJSObject> jsObject_;
};

class AcrobatJSObject {
 public:
  AcrobatJSObject(AcrobatApp& app, QString path) : app_(app), path_(std::move(path)) {}
  // Saves the document as `path` in the format of `conversionId` (empty:
  // PDF). Image formats write one file per page: with more than one page,
  // "<name>_Page_<n>.<ext>". 0 when saved; -1 when not (an alert is on the
  // desktop). Throws AutomationError (acrobat.crash); the runner's own
  // exceptions (time limit, stop) pass through.
  int saveAs(const QString& path, const QString& conversionId, const ProgramRunner& run);

 private:
  int failWithAlert(const QString& text);
  AcrobatApp& app_;
  QString path_;
};

}  // namespace platform::standin
