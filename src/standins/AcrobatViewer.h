// Stand-in for Acrobat's viewer automation as the page renderer drives it:
// the application ("AcroExch.App"), a document view ("AcroExch.AVDoc")
// opened in a window of ours, its page view, page and page size. The
// window is an off-screen 32-bit buffer (blue in the low byte); the viewer
// draws the part of page 1 that its scroll position shows, at the zoom it
// was opened with. The page is rendered once, when the document opens, by
// the Ghostscript library in its helper process, run through the caller's
// runner (so the caller's time limit and stop apply); the viewer reads the
// visible rows from that rendering, so memory stays at the window's size.
//
// Calls (dispatch ids of the original automation interface in brackets):
// application hide [4], close all documents [2], exit [1]; document view
// open in window [20], document [2], title [13], page view [3], close [6];
// page view page [9], scroll to [3]; page size [1].
//
// Fault switches: acrobat.create (the objects cannot be made),
// acrobat.render (the document does not open), acrobat.dialog (Acrobat
// shows its error dialog "Adobe Acrobat" over the window), acrobat.screen16
// (the window's screen has 16 bits per pixel).
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::standin {

// The popup window the renderer creates; Acrobat draws into it.
class AcrobatViewerWindow {
 public:
  AcrobatViewerWindow(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  int colourDepth() const { return colourDepth_; }
  // The screen pixels, top row first; what Acrobat drew last.
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }
  std::vector<std::uint32_t>& pixels() { return pixels_; }
  void setTitle(const QString& title) { title_ = title; }
  const QString& title() const { return title_; }

  // A dialog Acrobat opened over this window: its class and title; empty
  // when there is none. `answerDialog` sends it the OK command.
  struct Dialog {
    QString className;
    QString title;
  };
  const std::optional<Dialog>& dialog() const { return dialog_; }
  void showDialog(Dialog dialog) { dialog_ = std::move(dialog); }
  void answerDialog() { dialog_.reset(); }

 private:
  int width_, height_;
  int colourDepth_;
  std::vector<std::uint32_t> pixels_;
  QString title_;
  std::optional<Dialog> dialog_;
};

class AcrobatViewerApp {
 public:
  // Throws AutomationError (acrobat.create).
  AcrobatViewerApp();
  // [4], [2] and [1]: after exit the application has ended.
  void hide() {}
  void closeAllDocs() {}
  void exit() { running_ = false; }
  bool running() const { return running_; }
  // Acrobat draws before its calls return: it is idle for input at once.
  bool waitForInputIdle() const { return true; }

 private:
  bool running_ = true;
};

// Width and height in points, as Acrobat's size object gives them.
struct AcrobatViewerPageSize {
  std::int16_t x = 0, y = 0;
};

class AcrobatViewerDocument {
 public:
  // Runs a program to its end and returns its exit code (throws on a stop
  // or the time limit: the caller's exception passes through).
  using ProgramRunner = std::function<int(const QString& program, const QStringList& arguments)>;

  // `workFolder`: where the page rendering is kept while the document is
  // open. Throws AutomationError (acrobat.create).
  AcrobatViewerDocument(ProgramRunner runner, QString helper, QString workFolder);
  ~AcrobatViewerDocument();

  // [20]: opens `path` in `window` on page 0 at `zoom` percent; -1 when it
  // opened, 0 when not.
  int openInWindowEx(const QString& path, AcrobatViewerWindow& window, int zoom);
  bool isOpen() const { return bool(page_); }
  // [13]
  void setTitle(const QString& title);
  // [3] of the page view: scrolls so that pixel (x, y) of the page view is
  // at the window's top left (kept within the page) and draws the window.
  void scrollTo(std::int16_t x, std::int16_t y);
  // [9] then [1]: the size of page 1; none when no document is open.
  std::optional<AcrobatViewerPageSize> pageSize() const;
  // [6]: closes the document without saving.
  void close();

 private:
  struct Page;
  ProgramRunner runner_;
  QString helper_;
  QString workFolder_;
  AcrobatViewerWindow* window_ = nullptr;
  std::unique_ptr<Page> page_;
};

}  // namespace platform::standin
