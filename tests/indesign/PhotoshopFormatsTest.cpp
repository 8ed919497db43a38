// The 22 save formats: the action's table (name, class code, extension) and
// what the stand-in application writes for each class, or that it refuses
// the class with its message.
#include "actions/AConvert.h"
#include "indesign/PhotoshopFormats.h"
#include "standins/PhotoshopDescriptor.h"
#include "standins/PhotoshopServer.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace platform::standin;

// Compares the table photoshopSaveFormats with a list of expected rows, then saves one image in
// each of those formats. The second test calls PhotoshopServer::handle directly with JSON
// requests, so no child process is involved. Its order matters: the image is opened once, saved
// once per row and closed at the end. A row tells either how the written file begins or that the
// application must refuse the class.
struct FormatCase {
  const char* name;
  const char* classCode;
  const char* extension;
  // The written file starts with this; null: the application refuses the class.
  const char* magic;
  // When set, both outcomes pass: a file with the right start, or a refusal with a message and no
  // file. The result then depends on how ImageMagick is set up on the machine.
  bool policyMayRefuse = false;  // PostScript and PDF: Debian's ImageMagick policy
};

// The order is part of the test, since row and table entry are compared by index. A new format has
// to be added here at the same position as in the table.
const FormatCase formatCases[] = {
    {"BMP", "BMPF", "BMP", "BM"},
    {"JPEG", "JPEG", "JPG", "\xFF\xD8"},
    {"EPS Generic", "EPSG", "EPS", "%!PS", true},
    {"PNG", "PNGF", "PNG", "\x89PNG"},
    {"TIFF", "TIFF", "TIFF", "II*"},
    {"PDF Generic", "PDFG", "PDF", "%PDF", true},
    {"Flash Pix", "FlsP", "FXG", nullptr},
    {"GIF", "GFFr", "GIF", "GIF8"},
    {"IFF", "IFFF", "IFF", nullptr},
    {"Mac Paint", "McPn", "PICT", nullptr},
    {"PICT File", "PICF", "PICT", ""},
    {"PICT Resource", "PICR", "PICT", nullptr},
    {"Photoshop 2.0", "Pht2", "PSD", "8BPS"},
    {"Photoshop 3.5", "Pht3", "PSD", "8BPS"},
    {"Photoshop D CS2", "PhD2", "EPS", nullptr},
    {"Photoshop D CS", "PhD1", "EPS", nullptr},
    {"Photoshop EPS", "PhtE", "EPS", "%!PS", true},
    {"Photoshop PDF", "PhtP", "PDF", "%PDF", true},
    {"Pixel Paint", "PxlP", "PCX", "\x0A"},
    {"Raw", "Rw  ", "RAW", ""},
    {"Scitex CT", "Sctx", "SCT", nullptr},
    {"Targa", "TrgF", "TGA", ""},
};

TEST(PhotoshopFormats, TheTableListsTheClassesInPageOrder) {
  // Stops the test when the sizes differ, because the loop below uses one index for both arrays.
  ASSERT_EQ(std::size(formatCases), photoshopSaveFormats.size());
  for (std::size_t index = 0; index < photoshopSaveFormats.size(); ++index) {
    const FormatCase& c = formatCases[index];
    const PhotoshopSaveFormat& format = photoshopSaveFormats[index];
    EXPECT_STREQ(format.name, c.name);
    EXPECT_STREQ(format.classCode, c.classCode);
    EXPECT_STREQ(format.extension, c.extension);
    // The code must lead back to its own position, so two entries with the same class code could
    // not both pass.
    EXPECT_EQ(photoshopFormatIndex(photoshopFormatCode(format)), int(index)) << c.name;
  }
  // JPEG is the second row, so the default format of a new action has index 1. The two lines after
  // it show that an unknown code and 0 give -1 instead of falling back to some format.
  EXPECT_EQ(photoshopFormatIndex(actions::PhotoshopActionSettings::jpegSaveFormat), 1);
  EXPECT_EQ(photoshopFormatIndex(charId("JPG ")), -1);
  EXPECT_EQ(photoshopFormatIndex(0), -1);
}

// One event through the application's request handling.
ActionDescriptor execute(PhotoshopServer& server, std::uint32_t event, const ActionDescriptor& descriptor) {
  const QJsonObject request{{QStringLiteral("call"), QStringLiteral("execute")},
                            {QStringLiteral("event"), charIdText(event)},
                            {QStringLiteral("dialog"), 2},
                            {QStringLiteral("descriptor"), descriptor.toJson()}};
  // handle needs somewhere to report a quit request. None is sent here, so the value is not looked
  // at.
  bool quit = false;
  const QJsonObject reply =
      QJsonDocument::fromJson(server.handle(QJsonDocument(request).toJson(QJsonDocument::Compact), quit)).object();
  // "ok" covers only the handling of the request. A save the application refuses still has "ok"
  // true and carries its text under "Msge" in the result, so callers must check for that key
  // themselves.
  EXPECT_TRUE(reply.value(QStringLiteral("ok")).toBool()) << reply.value(QStringLiteral("description")).toString().toStdString();
  return ActionDescriptor::fromJson(reply.value(QStringLiteral("result")).toObject());
}

TEST(PhotoshopFormats, TheApplicationWritesEachClassItHasAModuleFor) {
  testsupport::ProgramFolder home;
  PhotoshopServer server({}, home.path());
  ActionDescriptor open;
  open.putPath(charId("null"), testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/low50.tif"));
  // Without an open image every save below would fail for the same reason, so the test stops here.
  ASSERT_FALSE(execute(server, charId("Opn "), open).hasKey(charId("Msge")));
  for (const FormatCase& c : formatCases) {
    SCOPED_TRACE(c.name);
    // The class code keeps the names apart where formats share an extension: the three PICT rows
    // become out-McPn.PICT, out-PICF.PICT and out-PICR.PICT. Otherwise a file from an earlier row
    // would break the check that a refusal leaves none. Trimming turns "Rw  " into out-Rw.RAW.
    const QString output = home.file(QStringLiteral("out-%1.%2").arg(QLatin1String(c.classCode).trimmed(), QLatin1String(c.extension)));
    ActionDescriptor save;
    save.putPath(charId("In  "), output);
    // charIdOf gives no value for text that is not a valid code, and the result is used unchecked.
    // Every classCode in the rows must therefore have exactly four characters, blanks included.
    save.putObject(charId("As  "), *charIdOf(QLatin1String(c.classCode)), ActionDescriptor());
    const ActionDescriptor result = execute(server, charId("save"), save);
    // A row without magic must be refused. A row with policyMayRefuse takes this branch only if a
    // message came back, and otherwise its file is checked like the others.
    if (!c.magic || (c.policyMayRefuse && result.hasKey(charId("Msge")))) {
      // Has to stop the test on failure, because getString on the next line throws when the key is
      // absent.
      ASSERT_TRUE(result.hasKey(charId("Msge")));
      EXPECT_TRUE(result.getString(charId("Msge")).startsWith(QStringLiteral("Could not save as \"out-")));
      EXPECT_FALSE(QFile::exists(output));
      continue;
    }
    EXPECT_FALSE(result.hasKey(charId("Msge"))) << result.getString(charId("Msge")).toStdString();
    const QByteArray written = testsupport::readFile(output);
    EXPECT_FALSE(written.isEmpty());
    EXPECT_TRUE(written.startsWith(c.magic));
  }
  ActionDescriptor close;
  // Answers the question about saving with no, so the close leaves the image as it is.
  close.putEnumerated(charId("Svng"), charId("YsN "), charId("N   "));
  EXPECT_FALSE(execute(server, charId("Cls "), close).hasKey(charId("Msge")));
  // Nothing is open any more.
  EXPECT_TRUE(execute(server, charId("Cls "), close).hasKey(charId("Msge")));
}

}  // namespace
