// The descriptor layer of the Photoshop stand-in: four-character codes,
// put/has/get with the application's errors, and the wire form between the
// program and the application process.
#include "standins/PhotoshopDescriptor.h"
#include "standins/StandinFaults.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace platform::standin;

// Checks ActionDescriptor, ActionReference and the character codes used as their keys, without any
// process. Codes are tested first, then put and get on one descriptor, then the trip through
// toJson and fromJson. The last test builds JSON by hand, since the put methods would not produce
// such broken items.
TEST(PhotoshopDescriptor, FourCharacterCodesAreBigEndianNumbers) {
  // The first character is the highest byte: J, P, E, G are 4A 50 45 47, and 0x4A504547 is
  // 1246774599. The static_assert also keeps charId usable at compile time.
  static_assert(charId("JPEG") == 1246774599u);
  // Short codes are padded with blanks, and the blanks are part of the code. They must survive the
  // way back to text.
  EXPECT_EQ(charIdText(charId("Rw  ")), QStringLiteral("Rw  "));
  EXPECT_EQ(charIdOf(QStringLiteral("Msge")), charId("Msge"));
  for (const char* bad : {"", "Rw", "JPEGS"}) EXPECT_FALSE(charIdOf(QLatin1String(bad))) << bad;
  // This text has four characters, but the euro sign does not fit into one byte of the code.
  // Counting characters alone would let it through.
  EXPECT_FALSE(charIdOf(QStringLiteral("ab\u20ACd")));
}

TEST(PhotoshopDescriptor, PutReplacesAndGetChecksTheKind) {
  ActionDescriptor descriptor;
  descriptor.putPath(charId("null"), QStringLiteral("/in/a.tif"));
  descriptor.putString(charId("Msge"), QStringLiteral("first"));
  descriptor.putString(charId("Msge"), QStringLiteral("second"));
  // Three puts leave two entries, because the second "Msge" replaced the first.
  EXPECT_EQ(descriptor.count(), 2u);
  EXPECT_TRUE(descriptor.hasKey(charId("Msge")));
  EXPECT_EQ(descriptor.getString(charId("Msge")), QStringLiteral("second"));
  EXPECT_EQ(descriptor.getPath(charId("null")), QStringLiteral("/in/a.tif"));
  // The key exists but holds a path, and a path is not handed out as a string. The next line
  // covers a key that is absent; both throw, so callers test with hasKey first.
  EXPECT_THROW(descriptor.getString(charId("null")), AutomationError);
  EXPECT_THROW(descriptor.getString(charId("In  ")), AutomationError);
  descriptor.clear();
  EXPECT_FALSE(descriptor.hasKey(charId("null")));
}

TEST(PhotoshopDescriptor, EveryKindSurvivesTheWireForm) {
  ActionReference reference;
  // The quotes here, and the umlaut and line break below, would be damaged by a wire form that did
  // not escape or encode text properly.
  reference.putName(charId("Actn"), QStringLiteral("Web \"small\""));
  ActionDescriptor options;
  options.putString(charId("Nm  "), QStringLiteral("n\u00E4me\nwith a line"));
  ActionDescriptor descriptor;
  descriptor.putPath(charId("In  "), QStringLiteral("/out/scan.JPG"));
  descriptor.putReference(charId("null"), reference);
  descriptor.putObject(charId("As  "), charId("JPEG"), options);
  descriptor.putEnumerated(charId("Svng"), charId("YsN "), charId("N   "));

  const ActionDescriptor back = ActionDescriptor::fromJson(descriptor.toJson());
  EXPECT_EQ(back.getPath(charId("In  ")), QStringLiteral("/out/scan.JPG"));
  EXPECT_EQ(back.getReference(charId("null")).classCode(), charId("Actn"));
  EXPECT_EQ(back.getReference(charId("null")).name(), QStringLiteral("Web \"small\""));
  const auto [formatClass, object] = back.getObject(charId("As  "));
  EXPECT_EQ(formatClass, charId("JPEG"));
  EXPECT_EQ(object.getString(charId("Nm  ")), QStringLiteral("n\u00E4me\nwith a line"));
  EXPECT_EQ(back.getEnumerated(charId("Svng")), std::make_pair(charId("YsN "), charId("N   ")));
}

// Builds one wire item by hand. Without a classCode the "class" entry is left out entirely, which
// is how the incomplete reference below is made.
QJsonObject item(const char* key, const char* kind, const char* classCode = nullptr) {
  QJsonObject entry{{QStringLiteral("key"), QLatin1String(key)}, {QStringLiteral("kind"), QLatin1String(kind)}};
  if (classCode) entry.insert(QStringLiteral("class"), QLatin1String(classCode));
  return entry;
}

TEST(PhotoshopDescriptor, AMalformedWireFormIsRefused) {
  const auto refused = [](const QJsonObject& entry) {
    const QJsonObject json{{QStringLiteral("items"), QJsonArray{entry}}};
    EXPECT_THROW(ActionDescriptor::fromJson(json), AutomationError);
  };
  // Each item has one defect: a key of three characters, an unknown kind, a reference without
  // class or name, and an enumerated item with a type but no value.
  refused(item("nul", "path"));
  refused(item("null", "picture"));
  refused(item("null", "reference"));
  refused(item("Svng", "enumerated", "YsN "));
  // Objects nested without end are cut off.
  QJsonObject nested;
  // Builds from the inside out, each pass wrapping the previous result in one more object. The
  // loop runs maxDepth + 2 times, which puts the nesting past the limit.
  for (int depth = 0; depth <= ActionDescriptor::maxDepth + 1; ++depth) {
    QJsonObject entry = item("As  ", "object", "JPEG");
    entry.insert(QStringLiteral("object"), nested);
    nested = QJsonObject{{QStringLiteral("items"), QJsonArray{entry}}};
  }
  EXPECT_THROW(ActionDescriptor::fromJson(nested), AutomationError);
}

}  // namespace
