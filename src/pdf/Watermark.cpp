/*
 * Draws one mark, taken from page 1 of a PDF or from an image, onto pages of a target document in
 * memory. The factories store the mark once as an XObject in the target and record the rectangle
 * it draws into and its size in points; placing it on a page then only refers to that object.
 * Placement picks an area on the page as shown, scales the mark onto it, converts to the page's
 * user space and adds the drawing before or after the existing content. The stamp holds a
 * reference to its target, which must outlive it.
 */
#include "pdf/Watermark.h"

#include "pdf/PageInfo.h"
#include "pdf/QpdfDocument.h"

#include <qpdf/QPDFMatrix.hh>

namespace pdf {
namespace {

// From the page as shown (origin lower left, rotation applied) to the page's
// own user space, for a crop box `crop` and a clockwise rotation `degrees`.
QPDFMatrix shownToUserSpace(const Box& crop, int degrees) {
  const double w = crop.width(), h = crop.height();
  // `w` and `h` belong to the unrotated crop box. With a crop box 0 0 600 800 and 90 degrees, the
  // shown page is 800 wide and 600 high: its lower left (0, 0) maps to (600, 0) and its upper
  // right (800, 600) to (0, 800).
  switch (degrees) {
    case 90: return QPDFMatrix(0, 1, -1, 0, crop.left + w, crop.bottom);
    case 180: return QPDFMatrix(-1, 0, 0, -1, crop.left + w, crop.bottom + h);
    case 270: return QPDFMatrix(0, -1, 1, 0, crop.left, crop.bottom + h);
    default: return QPDFMatrix(1, 0, 0, 1, crop.left, crop.bottom);
  }
}

// The page's own resource dictionary with its own XObject dictionary (not
// one shared with other pages or inherited from the page tree).
QPDFObjectHandle ownXObjects(QPDFPageObjectHelper& page) {
  auto effective = page.getAttribute("/Resources", false);
  auto resources = effective.isDictionary() ? effective.shallowCopy() : QPDFObjectHandle::newDictionary();
  // The copy is attached to the page before it is changed, so a new name does not appear on pages
  // sharing the old dictionary. A shallow copy still refers to an indirect /XObject dictionary,
  // hence the second copy below.
  page.getObjectHandle().replaceKey("/Resources", resources);
  auto existing = resources.getKey("/XObject");
  auto xobjects = existing.isDictionary() ? existing.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  return resources;
}


}  // namespace

WatermarkArea watermarkArea(double pageWidth, double pageHeight, double markWidth, double markHeight,
                            const WatermarkLayout& layout) {
  if (layout.stretch) return {0, 0, pageWidth, pageHeight};
  // On a 600 x 800 page a 200 x 100 mark goes to (400, 700) for position 3 and (200, 350) for 4. A
  // mark larger than the page gets negative offsets and hangs over the edge.
  WatermarkArea area{0, 0, markWidth, markHeight};
  switch (layout.position) {
    case 1: area.x = pageWidth - markWidth; break;
    case 2: area.y = pageHeight - markHeight; break;
    case 3:
      area.x = pageWidth - markWidth;
      area.y = pageHeight - markHeight;
      break;
    case 4:
      area.x = (pageWidth - markWidth) / 2;
      area.y = (pageHeight - markHeight) / 2;
      break;
    default: break;
  }
  return area;
}

struct WatermarkStamp::Impl {
  PdfDocument& target;
  QPDFObjectHandle xobject;
  bool isImage = false;
  // The rectangle the XObject draws into in its own space (a form: its
  // bounding box through its matrix; an image: the unit square).
  QPDFObjectHandle::Rectangle drawn{0, 0, 1, 1};
  double width = 0, height = 0;

  // Maps the drawn rectangle onto `x0 y0 w h` of the shown page.
  QPDFMatrix placing(double x0, double y0, double w, double h) const {
    // A drawn rectangle 10 20 110 70 placed at 0 0 with size 200 x 100 gives scales of 2 and
    // offsets -20 and -40, so (10, 20) lands on (0, 0). The divisors are not zero: fromPdf rejects
    // an empty box and images use the unit square.
    const double sx = w / (drawn.urx - drawn.llx), sy = h / (drawn.ury - drawn.lly);
    return QPDFMatrix(sx, 0, 0, sy, x0 - sx * drawn.llx, y0 - sy * drawn.lly);
  }
};

WatermarkStamp::WatermarkStamp(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, after Impl is defined, because unique_ptr needs the complete type to delete it.
// A moved-from stamp holds null, so its size and place must not be used.
WatermarkStamp::WatermarkStamp(WatermarkStamp&&) noexcept = default;
WatermarkStamp& WatermarkStamp::operator=(WatermarkStamp&&) noexcept = default;
WatermarkStamp::~WatermarkStamp() = default;

double WatermarkStamp::width() const { return impl_->width; }
double WatermarkStamp::height() const { return impl_->height; }

WatermarkStamp WatermarkStamp::fromPdf(PdfDocument& target, const PdfDocument& watermark) {
  auto impl = std::make_unique<Impl>(Impl{target, {}, false, {}, 0, 0});
  try {
    // The form carries the page's rotation in its matrix: its size is that
    // of the page as shown.
    auto form = watermark.impl().page(1).getFormXObjectForPage(true);
    impl->xobject = target.impl().qpdf.copyForeignObject(form);
    auto dictionary = impl->xobject.getDict();
    auto bbox = dictionary.getKey("/BBox");
    if (!bbox.isRectangle()) throw PdfError(ErrorKind::damaged, QStringLiteral("The watermark page has no page box"));
    auto matrix = dictionary.getKey("/Matrix");
    const QPDFMatrix m = matrix.isMatrix() ? QPDFMatrix(matrix.getArrayAsMatrix()) : QPDFMatrix();
    // A viewer applies the form's matrix before the current one, so placement has to start from
    // the transformed box: 0 0 600 800 under a quarter turn becomes 800 wide and 600 high.
    impl->drawn = m.transformRectangle(bbox.getArrayAsRectangle());
  } catch (const QPDFExc& e) {
    watermark.impl().passWarnings();
    throw errorFromQpdf(e, QStringLiteral("watermark page 1"));
  } catch (const PdfError&) {
    throw;
  } catch (const std::exception& e) {
    watermark.impl().passWarnings();
    throw errorFromStd(e, QStringLiteral("watermark page 1"));
  }
  watermark.impl().passWarnings();
  impl->width = impl->drawn.urx - impl->drawn.llx;
  impl->height = impl->drawn.ury - impl->drawn.lly;
  if (!(impl->width > 0 && impl->height > 0)) {
    throw PdfError(ErrorKind::damaged, QStringLiteral("The watermark page has an empty page box"));
  }
  return WatermarkStamp(std::move(impl));
}

WatermarkStamp WatermarkStamp::fromImage(PdfDocument& target, const WatermarkImage& image) {
  // Widened before multiplying, so the product is not computed in int. A 100 x 50 image has 5000
  // pixels and needs 15000 colour bytes, and 5000 alpha bytes unless opaque.
  const qsizetype pixels = qsizetype(image.width) * image.height;
  if (image.width < 1 || image.height < 1 || image.rgb.size() != pixels * 3 ||
      (!image.alpha.isEmpty() && image.alpha.size() != pixels) || !(image.xDpi > 0 && image.yDpi > 0)) {
    throw PdfError(ErrorKind::damaged, QStringLiteral("The watermark image has no valid size"));
  }
  auto& qpdf = target.impl().qpdf;
  const auto samples = [&](const QByteArray& bytes, const char* colourSpace) {
    // Stored uncompressed here; the writer compresses streams without filter.
    auto stream = qpdf.newStream(bytes.toStdString());
    auto dictionary = stream.getDict();
    dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(image.width));
    dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(image.height));
    dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
    dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return stream;
  };
  auto impl = std::make_unique<Impl>(Impl{target, samples(image.rgb, "/DeviceRGB"), true, {0, 0, 1, 1}, 0, 0});
  if (!image.alpha.isEmpty()) impl->xobject.getDict().replaceKey("/SMask", samples(image.alpha, "/DeviceGray"));
  // 300 pixels at 150 dpi give 144 points; each axis uses its own resolution.
  impl->width = image.width * 72.0 / image.xDpi;
  impl->height = image.height * 72.0 / image.yDpi;
  return WatermarkStamp(std::move(impl));
}

void WatermarkStamp::place(int page, const WatermarkLayout& layout) {
  const ShownPage shown = shownPage(impl_->target, page);
  auto& target = impl_->target.impl();
  auto& helper = target.page(page);
  try {
    const WatermarkArea area = watermarkArea(shown.width, shown.height, impl_->width, impl_->height, layout);
    // The table measures y from the top; the page's space runs upwards.
    const QPDFMatrix placing = impl_->placing(area.x, shown.height - area.y - area.height, area.width, area.height);

    auto resources = ownXObjects(helper);
    int suffix = 0;
    // The number is raised until the name is free among the page's resources, so existing content
    // keeps drawing its own objects.
    const std::string name = resources.getUniqueResourceName(impl_->isImage ? "/Im" : "/Fx", suffix);
    resources.getKey("/XObject").replaceKey(name, impl_->xobject);
    // Each cm acts before the ones already in force, so the mark goes through `placing` first and
    // then to user space; the two lines cannot be swapped. The q and Q keep both matrices from
    // leaking into other content.
    const std::string drawing = "q\n" + shownToUserSpace(shown.crop, shown.rotation).unparse() + " cm\n" + placing.unparse() +
                                " cm\n" + name + " Do\nQ\n";
    auto& qpdf = target.qpdf;
    if (layout.inFront) {
      // The page's own content may leave the graphics state changed.
      helper.addPageContents(qpdf.newStream("q\n"), true);
      // This Q closes the q put in front of the page's content, so the mark starts from the
      // initial graphics state. A second stamp in front wraps this one as well and is painted over
      // it.
      helper.addPageContents(qpdf.newStream("\nQ\n" + drawing), false);
    } else {
      // Painted first, so the page's content covers it; a later stamp beneath goes under this one.
      helper.addPageContents(qpdf.newStream(drawing), true);
    }
  } catch (const QPDFExc& e) {
    target.passWarnings();
    throw errorFromQpdf(e, QStringLiteral("page %1").arg(page));
  } catch (const PdfError&) {
    throw;
  } catch (const std::exception& e) {
    target.passWarnings();
    throw errorFromStd(e, QStringLiteral("page %1").arg(page));
  }
  target.passWarnings();
}

}  // namespace pdf
