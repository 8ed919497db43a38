// Small PDF files written byte by byte, for tests and benchmarks that need
// real PDFs without depending on the code under test to make them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

struct PdfFixtureOptions {
  double width = 595, height = 842;  // every page's MediaBox (points)
  bool inheritMediaBox = false;      // the MediaBox stands on the page tree, not the pages
  bool cropBox = false;              // pages also get a CropBox 10 points inside the MediaBox
  bool brokenXref = false;           // the cross-reference offsets are wrong (qpdf repairs them)
  // Not empty: every page also paints a square in this spot colour (a PDF
  // name without the slash, "#xx" escapes allowed: "PANTONE#20185#2FC").
  QByteArray spotColour;
};

// A PDF of `pages` pages; page n shows the text "Page n".
QByteArray makePdf(int pages, const PdfFixtureOptions& options = {});

// A one-page PDF whose page uses fonts and images of each kind a preflight
// looks at. Fonts: Helvetica (not embedded), EmbeddedSans (TrueType with its
// file), CidSans (Type 0 whose descendant has its file), F4 (Type 3, no name).
// Images: Rgb (DeviceRGB), Icc (ICCBased, 3 components), Cmyk (DeviceCMYK),
// Palette (Indexed over DeviceRGB). Form Fm1 draws Courier (not embedded)
// and image Grey (DeviceGray); its resources name the form itself again.
QByteArray makeResourcePdf();

// A PDF of `pages` pages whose resources are shared: odd pages name one
// indirect resource dictionary, even pages inherit the page tree's direct
// one. Each dictionary holds `fonts` direct Type 1 fonts, not embedded:
// Shared1 ... and Inherited1 ...
QByteArray makeSharedFontsPdf(int pages, int fonts);

// A page drawn by a content stream of the test's own.
struct PdfPage {
  double width = 200, height = 200;  // the MediaBox (points)
  int rotate = 0;                    // /Rotate
  QByteArray content;                // the content stream
  QByteArray resources;              // the resource dictionary's entries
};
QByteArray makePdf(const QList<PdfPage>& pages);

}  // namespace testsupport
