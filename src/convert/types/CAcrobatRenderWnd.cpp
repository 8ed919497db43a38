/*
 * Renders a PDF page by showing it in a viewer window and copying the window's pixels, tile by
 * tile, into a 24-bit BMP file. render() needs the viewer objects from initAcrobat();
 * setDisplaySettings() drops a running application, so initAcrobat() has to follow it before the
 * next page. The zoom derived from the resolution gives the page size in pixels, and grabBands()
 * scrolls over that area from the bottom band to the top. windowWidth_ and windowHeight_ carry the
 * size of the grabbed tile between the two and may shrink on the way.
 */
#include "convert/types/CAcrobatRenderWnd.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "io/AsideFile.h"
#include "platform/Clock.h"
#include "standins/StandinFaults.h"

#include <QFileInfo>
#include <QtEndian>

#include <exception>
#include <thread>

namespace {

using platform::standin::AcrobatViewerWindow;
using platform::standin::AutomationError;

// Pixels per metre at a zoom in percent: 72 pixels per inch at 100 %.
constexpr double pixelsPerMetreAt100 = 28.346456664;

// BMP fields are little-endian, whatever the machine's own byte order.
void put16(char* at, std::uint16_t value) { qToLittleEndian(value, at); }
void put32(char* at, std::uint32_t value) { qToLittleEndian(value, at); }

}  // namespace

CAcrobatRenderWnd::CAcrobatRenderWnd(ProgramRunner runner, QString helper, QString workFolder,
                                     std::function<bool()> processingOn)
    : runner_(std::move(runner)),
      helper_(std::move(helper)),
      workFolder_(std::move(workFolder)),
      processingOn_(std::move(processingOn)) {}

CAcrobatRenderWnd::~CAcrobatRenderWnd() {
  if (view_) view_->close();
}

// Rounds three bytes per pixel up to a multiple of 4, as BMP rows require: width 3 gives 9, then
// 10, then 12; width 5 gives 15, then 16.
std::int64_t CAcrobatRenderWnd::rowStride(std::int64_t width) {
  std::int64_t stride = 3 * width;
  if (stride % 2 != 0) ++stride;
  if (stride % 4 != 0) stride += 2;
  return stride;
}

// The 54 bytes are a 14-byte file header and a 40-byte info header; fields not set stay 0, which
// means uncompressed. A positive height says that the bottom row comes first. grabBands() checks
// beforehand that the file size fits its 32-bit field.
QByteArray CAcrobatRenderWnd::bmpHeader(std::int32_t width, std::int32_t height, std::int64_t stride, int zoom) {
  QByteArray header(54, '\0');
  char* h = header.data();
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, std::uint32_t(stride * height + 54));
  put32(h + 10, 54);
  put32(h + 14, 40);
  put32(h + 18, std::uint32_t(width));
  put32(h + 22, std::uint32_t(height));
  put16(h + 26, 1);
  put16(h + 28, 24);
  const auto perMetre = std::uint32_t(zoom * pixelsPerMetreAt100);
  put32(h + 38, perMetre);
  put32(h + 42, perMetre);
  return header;
}

// Creates only what is missing, so a repeated call keeps the existing objects.
void CAcrobatRenderWnd::initAcrobat() {
  try {
    if (!app_) app_ = std::make_unique<platform::standin::AcrobatViewerApp>();
  } catch (const AutomationError& e) {
    throwFail("Could not Init AcroExch.App %s", QString::fromUtf8(e.what()).left(500));
  }
  try {
    if (!view_) view_ = std::make_unique<platform::standin::AcrobatViewerDocument>(runner_, helper_, workFolder_);
  } catch (const AutomationError& e) {
    throwFail("Could not Init AcroExch.AVDoc %s", QString::fromUtf8(e.what()).left(500));
  }
}

void CAcrobatRenderWnd::setDisplaySettings() {
  // An Acrobat already running would keep its old preferences: it is ended
  // first (hide, close all, exit).
  if (app_ && app_->running()) {
    app_->hide();
    app_->closeAllDocs();
    app_->exit();
    app_.reset();
  }
}

void CAcrobatRenderWnd::waitForIdle() const {
  std::this_thread::yield();
  // The viewer draws before its calls return; there is no processor load of
  // another program to wait out.
  if (app_) app_->waitForInputIdle();
}

void CAcrobatRenderWnd::render(const QString& pdfPath, const QString& bmpPath) {
  if (!app_ || !view_) throwFail("Acrobat could not open file");
  app_->hide();
  // The fraction is cut off: 300 dpi gives zoom 416, and a page 612 points wide then becomes 2545
  // pixels.
  zoom_ = resolution_ * 100 / 72;
  // Set anew on each call, as the previous render may have shrunk both.
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  AcrobatViewerWindow window(windowWidth, windowHeight);
  // A failure is held here until the document has been closed, then thrown on.
  std::exception_ptr failure;
  bool documentOpen = false;
  try {
    const std::uint64_t started = platform::tickCount();
    // The automation value for true is -1; other results count as failure.
    if (view_->openInWindowEx(pdfPath, window, zoom_) != -1) {
      if (QFileInfo::exists(pdfPath)) throwFail("Acrobat could not open file");
      throwFailAt(pdfPath, "Could not find file %s", pdfPath);
    }
    documentOpen = true;
    view_->setTitle(QStringLiteral("Vandrel"));
    const auto size = view_->pageSize();
    if (!size) throwFail("Could not get size from PDPage");
    const int pageWidth = zoom_ * size->x / 100;
    const int pageHeight = zoom_ * size->y / 100;
    // The class name #32770 belongs to the standard Windows dialog box. The message is answered
    // first, then the page is given up.
    if (window.dialog() && window.dialog()->className == QLatin1String("#32770") &&
        window.dialog()->title == QLatin1String("Adobe Acrobat")) {
      window.answerDialog();
      throwFail("Acrobat could not process pdf correctly");
    }
    int offsetX = 0, offsetY = 0;
    // A page smaller than the window reduces the grabbed area to the page: 600 pixels in a window
    // of 1000 give offset 200 and width 600.
    if (pageWidth < windowWidth_) {
      offsetX = (windowWidth_ - pageWidth) / 2;
      windowWidth_ = pageWidth;
    }
    if (pageHeight < windowHeight_) {
      offsetY = (windowHeight_ - pageHeight) / 2;
      windowHeight_ = pageHeight;
    }
    if (window.colourDepth() != 32) throwFail("incompatible screen %hi", window.colourDepth());
    debugLog("%s depth:%i %s, ", window.title(), 0, QStringLiteral("VandrelRenderWindow"));
    std::this_thread::yield();
    debugLog("Opening took %lu ms", (unsigned long)(platform::tickCount() - started));
    waitForIdle();
    view_->scrollTo(50, 50);
    waitForIdle();
    view_->scrollTo(std::int16_t(offsetX), std::int16_t(offsetY));
    waitForIdle();
    debugLog("Starting grabbing");
    grabBands(window, pageWidth, pageHeight, bmpPath);
  } catch (const AutomationError& e) {
    failure = std::make_exception_ptr(CWException(platform::formatText("Acrobat error %s", QString::fromUtf8(e.what()).left(500))));
  } catch (...) {
    failure = std::current_exception();
  }
  if (documentOpen) view_->close();
  if (failure) std::rethrow_exception(failure);
}

void CAcrobatRenderWnd::grabBands(AcrobatViewerWindow& window, int pageWidth, int pageHeight, const QString& bmpPath) {
  const std::int64_t stride = rowStride(pageWidth);
  // The scroll positions are 16-bit, and the file's size is a 32-bit field.
  if (pageWidth > INT16_MAX || pageHeight > INT16_MAX || stride * pageHeight + 54 > std::int64_t(UINT32_MAX)) {
    throwFail("The page is too large to render at %i dpi (%i x %i pixels)", resolution_, pageWidth, pageHeight);
  }
  io::AsideFile file(bmpPath, io::deliveryMode());
  if (!file.valid()) throwAt(bmpPath, "Could not open %s", bmpPath);
  const QByteArray header = bmpHeader(pageWidth, pageHeight, stride, zoom_);
  if (!file.write(header)) throwAt(bmpPath, "Could not open %s", bmpPath);
  QByteArray band(qsizetype(stride) * windowHeight_, '\0');
  // BMP rows run from the bottom up, so the bands do too. For a page 2500 high and a window of
  // 1000 the positions are 1500, 500 and 0, the last band being only 500 high.
  int position = pageHeight - windowHeight_;  // the bottom band first
  while (processingOn_()) {
    int columnStart = 0, overlap = 0;
    while (processingOn_()) {
      view_->scrollTo(std::int16_t(columnStart - overlap), std::int16_t(position));
      std::this_thread::yield();
      waitForIdle();
      const std::uint32_t* screen = window.pixels().data();
      for (int i = 0; i < windowHeight_; ++i) {
        // Turns the rows over within the band. The step is the full width of the window, as
        // windowWidth_ may be narrower.
        const std::uint32_t* screenRow = screen + std::size_t(windowHeight_ - 1 - i) * std::size_t(window.width());
        char* bandRow = band.data() + qsizetype(i) * stride;
        for (int j = overlap; j < windowWidth_; ++j) toRGB(screenRow[j], bandRow + qsizetype(columnStart - overlap + j) * 3);
      }
      if (overlap != 0 || pageWidth == windowWidth_) break;
      // With a page 2500 wide and a window of 1000, the starts are 0, 1000 and 2000; the last gets
      // overlap 500, scrolls to 1500 and copies only columns 2000 to 2499. When the page is two or
      // more whole windows wide, overlap equals the window width and the last pass copies nothing.
      columnStart += windowWidth_;
      // The last grab ends at the right edge; its first columns are taken.
      if (columnStart + windowWidth_ > pageWidth) overlap = windowWidth_ - pageWidth % windowWidth_;
    }
    // Computed afresh for each band, since the top one may be shorter than the buffer.
    const qsizetype bytes = qsizetype(stride) * windowHeight_;
    if (!file.write(QByteArrayView(band.constData(), bytes))) throwAt(bmpPath, "Could not open %s", bmpPath);
    if (position == 0) break;
    position -= windowHeight_;
    if (position < 0) {
      windowHeight_ += position;
      position = 0;
    }
  }
  // Stopped meanwhile: the partial file is dropped.
  if (!processingOn_()) return;
  if (!file.finish(true)) throwAt(bmpPath, "Could not open %s", bmpPath);
}
