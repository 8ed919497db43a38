/*
 * Shows page 1 of a PDF in an off-screen window. Opening a document measures the page, has the
 * helper render it once to a BMP in the work folder, and draws the view at the top left. Scrolling
 * then copies only the visible rows from that file, which stays open until the document closes.
 * The document keeps a plain pointer to the window, so the window must stay alive while the
 * document is open.
 */
#include "standins/AcrobatViewer.h"

#include "pdf/PageInfo.h"
#include "standins/StandinFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace platform::standin {
namespace {

constexpr std::uint32_t white = 0x00FFFFFF;
// The 14-byte BMP file header plus the 40-byte info header; the pixel rows are read from directly
// behind them.
constexpr qint64 bmpHeaderSize = 54;

// Page 1's visible area as shown (rotation applied), in whole points; none
// when the file is no PDF we can read or the page is too large for Acrobat.
std::optional<AcrobatViewerPageSize> shownPageSize(const QString& path) {
  try {
    const auto document = pdf::PdfDocument::open(path);
    if (document.pageCount() < 1) return std::nullopt;
    const pdf::ShownPage shown = pdf::shownPage(document, 1);
    const double width = std::floor(shown.width);
    const double height = std::floor(shown.height);
    // Tested before the casts below, so both values fit 16 bits. A side under one point counts as
    // unreadable.
    if (width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX) return std::nullopt;
    return AcrobatViewerPageSize{std::int16_t(width), std::int16_t(height)};
  } catch (const pdf::PdfError&) {
    return std::nullopt;
  }
}

}  // namespace

AcrobatViewerWindow::AcrobatViewerWindow(int width, int height)
    : width_(width),
      height_(height),
      colourDepth_(faultSwitchOn("acrobat.screen16") ? 16 : 32),
      pixels_(std::size_t(width) * std::size_t(height), white) {}

AcrobatViewerApp::AcrobatViewerApp() {
  if (faultSwitchOn("acrobat.create")) throw AutomationError("(not installed)");
}

// The rendering of page 1 (a 24-bit BMP the helper wrote, rows bottom first)
// and where the view stands on it.
struct AcrobatViewerDocument::Page {
  AcrobatViewerPageSize size;
  QFile image;
  int width = 0, height = 0;
  qint64 rowSize = 0;
  int scrollX = 0, scrollY = 0;
};

AcrobatViewerDocument::AcrobatViewerDocument(ProgramRunner runner, QString helper, QString workFolder)
    : runner_(std::move(runner)), helper_(std::move(helper)), workFolder_(std::move(workFolder)) {
  if (faultSwitchOn("acrobat.create")) throw AutomationError("(not installed)");
}

AcrobatViewerDocument::~AcrobatViewerDocument() { close(); }

int AcrobatViewerDocument::openInWindowEx(const QString& path, AcrobatViewerWindow& window, int zoom) {
  close();
  if (!QFileInfo(path).isFile() || faultSwitchOn("acrobat.render") || zoom < 1) return 0;
  const auto size = shownPageSize(path);
  if (!size) return 0;
  auto page = std::make_unique<Page>();
  page->size = *size;
  page->image.setFileName(QDir(workFolder_).filePath(QStringLiteral("acrobat-view.bmp")));
  // Removes an earlier rendering, so that a failing helper cannot leave an old page to be shown.
  page->image.remove();
  // At 100 percent one point is one pixel, which is 72 dpi; a zoom of 150 gives 108.
  const QString dpi = QString::number(zoom * 72 / 100.0, 'g', 10);
  const int code = runner_(helper_, {page->image.fileName(), dpi, path, QStringLiteral("-dFirstPage=1"),
                                     QStringLiteral("-dLastPage=1"), QStringLiteral("-dUseCropBox")});
  // Set only after the runner has returned: if it throws, the document remains closed.
  window_ = &window;
  QByteArray header;
  if (code == 0 && page->image.open(QIODevice::ReadOnly)) header = page->image.read(bmpHeaderSize);
  if (header.size() == bmpHeaderSize) {
    page->width = qFromLittleEndian<qint32>(header.constData() + 18);
    page->height = qFromLittleEndian<qint32>(header.constData() + 22);
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in
    // 16.
    page->rowSize = (qint64(page->width) * 3 + 3) / 4 * 4;
  }
  page_ = std::move(page);
  // Acrobat opens the view even when it cannot draw the page, and says so
  // in its own dialog.
  if (page_->width < 1 || page_->height < 1 || faultSwitchOn("acrobat.dialog")) {
    window.showDialog({QStringLiteral("#32770"), QStringLiteral("Adobe Acrobat")});
  }
  scrollTo(0, 0);
  return -1;
}

void AcrobatViewerDocument::setTitle(const QString& title) {
  if (window_) window_->setTitle(title);
}

void AcrobatViewerDocument::scrollTo(std::int16_t x, std::int16_t y) {
  if (!page_ || !window_) return;
  Page& page = *page_;
  const int width = window_->width(), height = window_->height();
  // An 800-pixel page in a 600-pixel window scrolls from 0 to 200. The inner max keeps the upper
  // bound from going below 0 when the page is smaller than the window.
  page.scrollX = std::clamp(int(x), 0, std::max(0, page.width - width));
  page.scrollY = std::clamp(int(y), 0, std::max(0, page.height - height));
  auto& pixels = window_->pixels();
  std::fill(pixels.begin(), pixels.end(), white);
  const int columns = std::min(width, page.width - page.scrollX);
  QByteArray row(qsizetype(std::max(columns, 0)) * 3, Qt::Uninitialized);
  for (int wy = 0; wy < height && columns > 0; ++wy) {
    const int pageRow = page.scrollY + wy;
    if (pageRow >= page.height) break;
    // Rows are stored bottom first, so row 0 of a 100-row page is the 100th in the file.
    const qint64 at = bmpHeaderSize + qint64(page.height - 1 - pageRow) * page.rowSize + qint64(page.scrollX) * 3;
    // A short read ends the drawing; the rows not reached keep the white from the fill above.
    if (!page.image.seek(at) || page.image.read(row.data(), row.size()) != row.size()) break;
    const auto* bgr = reinterpret_cast<const uchar*>(row.constData());
    std::uint32_t* out = pixels.data() + std::size_t(wy) * std::size_t(width);
    for (int i = 0; i < columns; ++i) {
      // The file's byte order is blue, green, red: bytes 10, 20, 30 (hex) become 0x00302010.
      out[i] = std::uint32_t(bgr[i * 3]) | std::uint32_t(bgr[i * 3 + 1]) << 8 | std::uint32_t(bgr[i * 3 + 2]) << 16;
    }
  }
}

std::optional<AcrobatViewerPageSize> AcrobatViewerDocument::pageSize() const {
  if (!page_) return std::nullopt;
  return page_->size;
}

// Does nothing when no document is open, so openInWindowEx and the destructor can call it freely.
// The window keeps its last pixels.
void AcrobatViewerDocument::close() {
  if (!page_) return;
  page_->image.close();
  page_->image.remove();
  page_.reset();
  window_ = nullptr;
}

}  // namespace platform::standin
