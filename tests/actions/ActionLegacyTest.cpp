// Older attributes that are read but never written, and the reading rules
// that change a value on the way in.
#include "ActionTestSupport.h"

#include "app/cipher/PasswordCipher.h"

#include <gtest/gtest.h>

namespace {

using actiontest::read;
using actiontest::write;

// One reading case: the reader gets input, and the action it returns must be written exactly as
// written says. The two texts differ on purpose, since each case shows attributes that are
// renamed, corrected, merged or dropped on reading.
struct LegacyCase {
  // Becomes the last part of the gtest name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  const char* input;
  // Compared as a whole, so the double spaces, the order of the attributes and the newline after
  // the closing tag all count.
  const char* written;
};

// Each entry pins a few rules at once. In the second, metaids 4 and dbids 4;5 merge to 4,5: the
// repeated 4 is dropped and the semicolon becomes a comma. In the path case, the raw string keeps
// the backslashes, and the folder and the .joboptions ending are cut off, leaving Press Quality.
// In the notification case, notificationstatusid 12 comes out as statusid 12, and overwrite 7
// comes out as 1.
const LegacyCase legacyCases[] = {
    {"QuorvaneNoteWithoutUploadTypeAndNoMove",
     R"xml(<action type="MoveCopyQuorvane" note="1" overwrite="3"/>)xml",
     R"xml(<action displaynam="Move" type="MoveCopyQuorvane" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  move="1"  uploadtype="1"  waitfile="0"  quorvaneflowx="0"  quorvaneflowy="0"  setstatus="1"  uploadmetadata="0" >
</action>
)xml"},
    {"XmlStoreItemCodeStyleSheetAndDbIds",
     R"xml(<action type="xml2quorvane" storeitemcode="1" statuscheckexisting="0" option2="1" oldstatusid="5" stylesheet="1" externalxsl="1" metaids="4" dbids="4;5"/>)xml",
     R"xml(<action displaynam="XML Export" type="XML2Quorvane" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  option0="1"  option1="0"  option2="0"  option3="0"  option4="0"  option5="0"  setpc="0"  setitemcode="0"  stylesheettype="2"  stylesheetfile=""  styleid="0"  oldstatusid="-1"  olddestfolderid="0"  setprojectgroup="1"  quorvaneflowx="0"  quorvaneflowy="0"  setstatus="1"  uploadmetadata="0"  metaids="4,5" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"WaitActivateHoldingBothSettings",
     R"xml(<action type="MoveCopyFolder" move="0" waitstatusid="4" waitactivate="2"/>)xml",
     R"xml(<action displaynam="Copy" type="MoveCopyFolder" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  move="0"  waitstatusid="4"  waitactivate="1"  processactivated="0"  activatestatusid="-1"  waitactivateselect="0"  destinationfolderid="0"  overwrite="0"  overwriteversion="-$version"  setstatus="0"  uploadmetadata="0" >
</action>
)xml"},
    {"SplitInsertAt",
     R"xml(<action type="SplitFile" insertat="5" insertforward="0" multipageall="1"/>)xml",
     R"xml(<action displaynam="Split" type="SplitFile" priority="2" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  replacepagenumber="0"  pageseparator="-"  multipageall="1"  renamesingle="1"  splitter="0"  destinationfolderid="0"  overwrite="0"  overwriteversion="-$version"  left="0"  pnnumberforwards="0"  pnto="5"  pnforward="0"  setstatus="0"  pagenumlength="4"  uploadmetadata="0" >
</action>
)xml"},
    {"DistillerJobOptionsPath",
     R"xml(<action type="Convert" converttype="1" filepath="C:\Jobs\Press Quality.joboptions"/>)xml",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="1"  downsampletype="0"  quality="0"  dpi="0"  newextension=""  filepath="Press Quality"  zipdelay="0"  destinationfolderid="0"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"OlderNotificationStatusSettings",
     R"xml(<action type="CREO" enablenotificationcreate="1" notificationalwayssetstatus="1" notificationstatusid="12" overwrite="7"/>)xml",
     R"xml(<action displaynam="CREO" type="CREO" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  statusid="12"  destinationfolderid="0"  overwrite="1"  overwriteversion="-$version"  left="0"  pnnumberforwards="0"  pnto=""  pnforward="1"  pnfrom=""  setstatus="1"  statusdbcheck="1"  uploadmetadata="0" >
</action>
)xml"},
    {"PrefixEntriesOnTheActionAreKept",
     R"xml(<action type="AddProject" numfolders="1" useprefix="1" usedefaultprefix="0" prefix0="AB" prefixfolder0="3"/>)xml",
     R"xml(<action displaynam="Add project" type="AddProject" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  checkprojectgroup="1"  pagerange="0"  customviewid="0"  areaid="0"  maxpage="100"  waittime="1"  setprojectgroup="2"  destinationfolderid="0"  overwrite="0"  overwriteversion="-$version"  setstatus="0"  uploadmetadata="0"  numfolders="1"  useprefix="1"  usedefaultprefix="0"  prefix0="AB"  prefixfolder0="3" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
};

// Empty because the base class already supplies GetParam. The plain TESTs below share the name
// without a clash, as gtest registers the parameterized ones under Attributes/ActionLegacy.
class ActionLegacy : public testing::TestWithParam<LegacyCase> {};

TEST_P(ActionLegacy, ReadsTheOlderFormAndWritesTheCurrentOne) {
  auto action = read(QString::fromUtf8(GetParam().input));
  // Ends the test here when reading gave nothing, because the next line dereferences the action.
  ASSERT_TRUE(action);
  EXPECT_EQ(write(*action).toStdString(), GetParam().written);
}

// The lambda replaces gtest's running numbers with the case's name, so a failure reads like
// Attributes/ActionLegacy.ReadsTheOlderFormAndWritesTheCurrentOne/SplitInsertAt.
INSTANTIATE_TEST_SUITE_P(Attributes, ActionLegacy, testing::ValuesIn(legacyCases),
                         [](const testing::TestParamInfo<LegacyCase>& testInfo) { return std::string(testInfo.param.name); });

// A password given in clear text under emailpassword must leave the reader ciphered, under the
// name emailpasswordc2, and must still decode to the same text.
TEST(ActionLegacy, ClearMailPasswordIsStoredCipheredOnly) {
  auto action = read(QStringLiteral(
      R"xml(<action type="MoveCopyFolder" enableemail="1" emailserver="smtp.local" emailpassword="s3cret &amp; more"/>)xml"));
  ASSERT_TRUE(action);
  const QString text = write(*action);
  EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
  // The leading space and the equals sign are needed: a bare emailpassword would also match
  // emailpasswordc2, which is expected in the text.
  EXPECT_FALSE(text.contains(QStringLiteral(" emailpassword=")));
  // The mail settings belong to this kind of action only. The cast to a reference throws if
  // another kind was read, and email refers into the action, which must therefore outlive it.
  const auto& email = dynamic_cast<const actions::AMoveCopyFolder&>(*action).email;
  const auto stored = std::find_if(email.begin(), email.end(),
                                   [](const KeptAttribute& a) { return a.name == QLatin1String("emailpasswordc2"); });
  ASSERT_NE(stored, email.end());
  // Also fixes the order: the password follows the server directly, with no attribute written for
  // the user name that was not given.
  EXPECT_TRUE(text.contains(QStringLiteral(" emailserver=\"smtp.local\"  emailpasswordc2=\"%1\" ").arg(stored->value)));
  // Decoding avoids a fixed ciphered text in the test. The expected text has a plain ampersand,
  // because the XML entity was resolved before ciphering.
  EXPECT_EQ(decodePassword(stored->value), QStringLiteral("s3cret & more"));
}

// With enableemail 0, even a server that was given is dropped. Searching for just email covers the
// whole family of attributes, enableemail included.
TEST(ActionLegacy, MailSettingsAreWrittenOnlyWhenMailIsOn) {
  auto action = read(QStringLiteral(R"xml(<action type="MoveCopyFolder" enableemail="0" emailserver="smtp.local"/>)xml"));
  ASSERT_TRUE(action);
  EXPECT_FALSE(write(*action).contains(QStringLiteral("email")));
}

}  // namespace
