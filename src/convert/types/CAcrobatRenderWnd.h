// The Acrobat page renderer: page 1 of a PDF shown by Acrobat in a window of
// ours at the zoom of the wanted resolution, copied band by band (the
// window's size, 800 x 600 pixels, scrolling between the bands) into a
// 24-bit BMP file. Acrobat is the viewer stand-in (standins/
// AcrobatViewer.h). One object per rendering, on the conversion worker.
#pragma once

#include "standins/AcrobatViewer.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CAcrobatRenderWnd {
 public:
  using ProgramRunner = platform::standin::AcrobatViewerDocument::ProgramRunner;
  static constexpr int windowWidth = 800;
  static constexpr int windowHeight = 600;

  // `helper` renders for Acrobat through `runner`; `workFolder` holds
  // Acrobat's page while it is open; `processingOn` says whether processing
  // still runs (the bands stop when it does not).
  CAcrobatRenderWnd(ProgramRunner runner, QString helper, QString workFolder, std::function<bool()> processingOn);
  ~CAcrobatRenderWnd();

  // Dots per inch, 72 unless set.
  void setResolution(int dpi) { resolution_ = dpi; }
  // Ends a running Acrobat before its display preferences change.
  void setDisplaySettings();
  // Makes the Acrobat objects not yet held. Throws CWException (fail-now flag).
  void initAcrobat();
  // Writes page 1 of `pdfPath` into `bmpPath`. Throws CWException. Returns
  // normally, without a file, when processing was switched off meanwhile.
  void render(const QString& pdfPath, const QString& bmpPath);

  // A screen pixel (blue in the low byte) as the three bytes of a BMP pixel.
  static void toRGB(std::uint32_t pixel, char* bgr) {
    bgr[0] = char(pixel & 0xFF);
    bgr[1] = char((pixel >> 8) & 0xFF);
    bgr[2] = char((pixel >> 16) & 0xFF);
  }
  // 3 x width rounded up to a multiple of four.
  static std::int64_t rowStride(std::int64_t width);
  // The 54 bytes of the file and info headers.
  static QByteArray bmpHeader(std::int32_t width, std::int32_t height, std::int64_t stride, int zoom);

 private:
  void waitForIdle() const;
  void grabBands(platform::standin::AcrobatViewerWindow& window, int pageWidth, int pageHeight, const QString& bmpPath);

  ProgramRunner runner_;
  QString helper_;
  QString workFolder_;
  std::function<bool()> processingOn_;
  int resolution_ = 72;
  int zoom_ = 100;
  std::unique_ptr<platform::standin::AcrobatViewerApp> app_;
  std::unique_ptr<platform::standin::AcrobatViewerDocument> view_;
  int windowWidth_ = windowWidth;
  int windowHeight_ = windowHeight;
};
