// The Acrobat page renderer over the viewer stand-in: the BMP header of the
// format, and pixels equal to a Ghostscript render of the same zoom for
// pages narrower than, as wide as, wider than and a multiple of the
// 800-pixel window; its failures.
#include "app/CWException.h"
#include "convert/types/CAcrobatRenderWnd.h"

#include "support/ChildProcess.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using testsupport::PdfPage;

// Renders generated PDF pages through CAcrobatRenderWnd and checks the BMP it writes against an
// independently built header and against the helper program's own render. The fixture owns a
// temporary folder for the input, output and working files, and clears the environment variable
// that selects faults around each test. Its render() turns a CWException into its message, so
// success is an empty string and the failure cases can sit in a table. The last test calls the
// renderer directly, to stop it through its callback.
QString helper() { return testsupport::binaryDir() + QStringLiteral("/src/vandrel-gsrender"); }

// Serves both as the renderer's way to run programs and, called directly, to make the reference
// picture.
int runHelper(const QString& program, const QStringList& arguments) {
  return testsupport::runProgram(program, arguments, {}, 120'000).exitCode;
}

// Shapes in several colours that cross the band and column edges.
QByteArray busyContent(double width, double height) {
  QByteArray content;
  const char* colours[] = {"1 0 0", "0 0.6 0", "0 0 1", "0.9 0.7 0", "0.5 0 0.5"};
  int n = 0;
  for (double y = 7; y < height; y += 97) {
    // The colour index runs on from row to row. A 300 x 200 page gets x = 3, 134, 265 and y = 7,
    // 104, so the second row starts with the fourth colour, and the last rectangle of a row runs
    // past the right edge.
    for (double x = 3; x < width; x += 131, ++n) {
      content += QByteArray(colours[n % 5]) + " rg " + QByteArray::number(x) + " " + QByteArray::number(y) +
                 " 61 43 re f ";
    }
  }
  // The black diagonal joins two opposite corners, so a band or column put in the wrong place
  // breaks it.
  return content + "0 g 2 w 0 0 m " + QByteArray::number(width) + " " + QByteArray::number(height) + " l S";
}

struct Bmp {
  QByteArray bytes;
  int width() const { return qFromLittleEndian<qint32>(bytes.constData() + 18); }
  int height() const { return qFromLittleEndian<qint32>(bytes.constData() + 22); }
  // Rows are padded to a multiple of 4 bytes: 1001 pixels take 3003 bytes and a stride of 3004.
  int stride() const { return (width() * 3 + 3) / 4 * 4; }
  // Pixel (x, y from the top): blue, green, red.
  QByteArray pixel(int x, int y) const {
    const int offset = qFromLittleEndian<qint32>(bytes.constData() + 10);
    // Rows are stored bottom-up. In a 300 x 200 file with its pixels at 54, the top left pixel is
    // at 54 + 199 * 900 = 179154.
    return bytes.mid(offset + qsizetype(height() - 1 - y) * stride() + x * 3, 3);
  }
};

// The header the format prescribes for a page of `width` x `height` pixels.
QByteArray expectedHeader(int width, int height, int stride, quint32 pixelsPerMetre) {
  // Fields not written below must be zero in the rendered file too, among them the compression and
  // the image size.
  QByteArray h(54, '\0');
  h[0] = 'B', h[1] = 'M';
  qToLittleEndian<quint32>(quint32(stride * height + 54), h.data() + 2);
  qToLittleEndian<quint32>(54, h.data() + 10);
  qToLittleEndian<quint32>(40, h.data() + 14);
  qToLittleEndian<qint32>(width, h.data() + 18);
  qToLittleEndian<qint32>(height, h.data() + 22);
  qToLittleEndian<quint16>(1, h.data() + 26);
  qToLittleEndian<quint16>(24, h.data() + 28);
  qToLittleEndian<quint32>(pixelsPerMetre, h.data() + 38);
  qToLittleEndian<quint32>(pixelsPerMetre, h.data() + 42);
  return h;
}

class AcrobatRender : public ::testing::Test {
 protected:
  // The variable belongs to the whole process. Clearing it on both sides keeps a fault from
  // reaching the next test, even when an assertion ends a test early.
  void SetUp() override { qunsetenv("VANDREL_STANDIN_FAULTS"); }
  void TearDown() override { qunsetenv("VANDREL_STANDIN_FAULTS"); }
  QString pdf(double width, double height) {
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    // Each call overwrites the same page.pdf, so a path returned earlier now leads to the new
    // page.
    testsupport::writeFile(path, testsupport::makePdf({PdfPage{width, height, 0, busyContent(width, height), {}}}));
    return path;
  }
  CAcrobatRenderWnd window(std::function<bool()> processingOn = [] { return true; }) {
    // Returned as a temporary, so the renderer is built directly in the caller's variable and is
    // never copied.
    return CAcrobatRenderWnd(runHelper, helper(), dir.path(), std::move(processingOn));
  }
  // Renders `input` at `dpi` through the renderer; the message of a failure.
  QString render(const QString& input, int dpi, const QString& output) {
    // Local to this call: the renderer is already destroyed when a test looks for files left
    // behind.
    auto renderer = window();
    renderer.setResolution(dpi);
    try {
      renderer.initAcrobat();
      renderer.render(input, output);
    } catch (const CWException& e) {
      return e.message();
    }
    return {};
  }
  QTemporaryDir dir;
};

TEST_F(AcrobatRender, BandsGiveTheGhostscriptRenderWithTheFormatsHeader) {
  // At 72 dpi a point is a pixel. 300 dpi becomes a zoom of 300 * 100 / 72 = 416 percent, which is
  // 299.52 dpi: 612 points give 2545 pixels, 792 give 3294, and the resolution is 11792 pixels per
  // metre. Fractions are cut off throughout.
  const struct {
    const char* name;
    double width, height;  // points
    int dpi;
    int pixelWidth, pixelHeight, stride;
    quint32 pixelsPerMetre;
  } cases[] = {
      {"narrower, shorter", 300, 200, 72, 300, 200, 900, 2834},
      {"as wide as the window", 800, 700, 72, 800, 700, 2400, 2834},
      {"wider, odd stride", 1001, 650, 72, 1001, 650, 3004, 2834},
      {"a multiple of the window", 1600, 1300, 72, 1600, 1300, 4800, 2834},
      {"letter at 300 dpi", 612, 792, 300, 2545, 3294, 7636, 11792},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString input = pdf(c.width, c.height);
    const QString output = dir.filePath(QStringLiteral("acrobat.bmp"));
    ASSERT_EQ(render(input, c.dpi, output), QString());
    const Bmp rendered{testsupport::readFile(output)};
    ASSERT_EQ(rendered.bytes.left(54), expectedHeader(c.pixelWidth, c.pixelHeight, c.stride, c.pixelsPerMetre));
    ASSERT_EQ(rendered.bytes.size(), qsizetype(c.stride) * c.pixelHeight + 54);
    // Ghostscript at the zoom Acrobat used (whole percent of 72 dpi).
    const QString reference = dir.filePath(QStringLiteral("reference.bmp"));
    // Integer division is intended: a reference made at the full 300 dpi would have a different
    // scale from the picture under test.
    const int zoom = c.dpi * 100 / 72;
    ASSERT_EQ(runHelper(helper(), {reference, QString::number(zoom * 72 / 100.0, 'g', 10), input,
                                   QStringLiteral("-dUseCropBox")}),
              0);
    const Bmp expected{testsupport::readFile(reference)};
    // The reference may be larger where a page size is not a whole number of pixels; only the area
    // both share, from the top left, is compared.
    ASSERT_GE(expected.width(), c.pixelWidth);
    ASSERT_GE(expected.height(), c.pixelHeight);
    // Mismatches are counted, so a bad render gives one failure and not one for each pixel.
    int differing = 0;
    for (int y = 0; y < c.pixelHeight; ++y) {
      for (int x = 0; x < c.pixelWidth; ++x) differing += rendered.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
    // The working file must be gone after a success as well.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("acrobat-view.bmp"))));
  }
}

TEST_F(AcrobatRender, FailuresCloseTheDocumentAndLeaveNoFile) {
  const QString input = pdf(300, 200);
  const QString output = dir.filePath(QStringLiteral("out.bmp"));
  // The first case sets no fault and fails through its missing input; the others use a good page
  // and differ only in the fault.
  const struct {
    const char* faults;
    QString input;
    QString message;
  } cases[] = {
      {"", dir.filePath(QStringLiteral("missing.pdf")),
       QStringLiteral("Could not find file ") + dir.filePath(QStringLiteral("missing.pdf"))},
      {"acrobat.render", input, QStringLiteral("Acrobat could not open file")},
      {"acrobat.dialog", input, QStringLiteral("Acrobat could not process pdf correctly")},
      {"acrobat.screen16", input, QStringLiteral("incompatible screen 16")},
      {"acrobat.create", input, QStringLiteral("Could not Init AcroExch.App (not installed)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    // Each case replaces the value of the one before, so a single fault is in force at a time.
    qputenv("VANDREL_STANDIN_FAULTS", c.faults);
    EXPECT_EQ(render(c.input, 72, output), c.message);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("acrobat-view.bmp"))));
  }
  // A file that is no PDF: Acrobat opens it and reports its dialog.
  qunsetenv("VANDREL_STANDIN_FAULTS");
  // The variable had to be cleared first, as the last case would otherwise still make the start
  // fail.
  const QString text = dir.filePath(QStringLiteral("text.pdf"));
  testsupport::writeFile(text, "%PDF-1.4 but nothing else");
  EXPECT_EQ(render(text, 72, output), QStringLiteral("Acrobat could not open file"));
}

TEST_F(AcrobatRender, ProcessingSwitchedOffDropsThePartialFile) {
  const QString input = pdf(1600, 1300);
  const QString output = dir.filePath(QStringLiteral("out.bmp"));
  int calls = 0;
  // Answers true three times and false from the fourth call on. The counter is declared before the
  // renderer, which keeps a reference to it through this callback.
  auto renderer = window([&calls] { return ++calls < 4; });
  renderer.initAcrobat();
  // No exception is caught here: being switched off must make render() return normally.
  renderer.render(input, output);
  EXPECT_FALSE(QFile::exists(output));
  // Shows that the renderer did ask often enough to be told to stop.
  EXPECT_GE(calls, 4);
}

}  // namespace
