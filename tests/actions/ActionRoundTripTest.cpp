// Every kind's <action> element read and written back byte for byte.
#include "ActionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One round-trip case, where a single text serves as both the input and the expected output. That
// makes a case sensitive to everything the writer decides: the order of attributes, which ones are
// left out when unset, and the layout of child elements. It also means that a value the reader
// corrects cannot appear here; overwrite 7, for instance, would come back as 1. Such inputs need a
// separate expected text, as in the table of older forms.
struct Golden {
  // Used as the gtest parameter name, so only letters, digits and underscores are allowed, and no
  // two cases may share one. gtest checks this when it registers the tests and aborts the whole
  // program on a bad name, not just the one case.
  const char* name;
  // The spacing is part of the expectation and is not uniform: most attributes are set apart by
  // two spaces, but flowx, flowy and itemdescription by one, so an editor must not tidy it. The
  // xml delimiter of the raw strings is needed as well, because the regex value in the import case
  // contains a closing parenthesis followed by a quote, which would end a raw string without a
  // delimiter. The text ends with a newline after the closing action tag.
  const char* text;
};

// Each text is in the exact form the writer produces, so reading and writing
// it must give it back unchanged.
const Golden goldens[] = {
    {"QuorvaneUploadWithEverythingCommon",
     R"xml(<action displaynam="Upload &amp; go" type="MoveCopyQuorvane" priority="3" flowpt1x="11" flowpt1y="12" flowpt2x="13" flowpt2y="14"  flowx="300" flowy="40" itemdescription="to the portal"  iconpath="icons/up.png"  statusid="17"  move="1"  timeout="30"  tofail="1"  uploadtype="1"  waitfile="1"  destinationfolderid="4"  altdestinationfolderid="2"  quorvaneflowx="300"  quorvaneflowy="40"  setstatus="1"  statusdbcheck="1"  enablestatuswait="1"  statuswaitid="9"  waittimeout="600"  waittimeoutresult="1"  notificationfilename="done-$filename"  notificationfolderid="5"  enablesmsnotification="1"  smsmessage="ready"  smsto="+4512345678"  uploadmetadata="1"  uploademptymeta="1"  resetdbcounter="1"  increasedbcounter="1"  metaids="3,1100,7"  moveinsertprojectcode="1"  renamecounter="42"  customsetting="kept &lt;as is&gt;" >
<renamerules>
<renamerule type="5"  mustmatch="1" from="3" to="" relativeto="0" at="" atdirection="1" direction="1" numberforwards="0" insert="" search="" deleteall="0" deleteextracted="0" left="0"/>
</renamerules>
<statusprefixes useprefix="1" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="OK" source="0" regexp="0" prefixfolder="17" lookupid="0" />
</statusprefixes>
</action>
)xml"},
    {"QuorvaneCopyWithoutWaitFolder",
     R"xml(<action displaynam="Copy" type="MoveCopyQuorvane" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  move="0"  uploadtype="0"  waitfile="0"  quorvaneflowx="0"  quorvaneflowy="0"  setstatus="0"  uploadmetadata="0" >
</action>
)xml"},
    {"KorvendaPublish",
     R"xml(<action displaynam="Publish" type="Publish" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  flowx="500" flowy="60" itemdescription=""  kvtitle="Weekly $title"  kvtitleforward="1"  kvtitleto="8"  kvtitlefrom="3"  kvtitlenumberforwards="0"  kvtitlerelativeto="0"  kvlanguage="da"  kvusestaticlink="1"  kvstaticlinkid="12"  kvgroupid="0"  kvskinid="0"  kvfromtype="1"  kvfromhour="6"  kvfromday="0"  kvfromaddhours="0"  quorvaneflowx="500"  quorvaneflowy="60"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="1" synchronizelist="" usedefaultprefix="1" enablesynchronize="0">
<prefix pnfrom="1" pnto="4" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="DK" source="0" regexp="0" lookupid="0" default="1" />
</prefixes>
</action>
)xml"},
    {"XmlToQuorvane",
     R"xml(<action displaynam="XML Export" type="XML2Quorvane" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  flowx="20" flowy="30" itemdescription=""  statusid="4"  option0="1"  option1="0"  option2="1"  option3="1"  option4="1"  option5="1"  setpc="1"  setitemcode="2"  stylesheettype="2"  stylesheetfile="/srv/xsl/in.xsl"  styleid="4000000000"  oldstatusid="6"  olddestfolderid="3"  storeids="1101,1102"  uploadids="5"  noxmlupload="1"  createprojectgroup="1"  ignoreemptyxsloutput="1"  setprojectgroup="1"  projectgroup_id="77"  projectgroupname="Ads &amp; Co"  quorvaneflowx="20"  quorvaneflowy="30"  setstatus="1"  uploadmetadata="1"  metaids="12" >
<prefixes useprefix="0" synchronizelist="/srv/lists/groups.lst" usedefaultprefix="0" enablesynchronize="1">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"MoveToFolderWaitingForStatusWithMail",
     R"xml(<action displaynam="Move" type="MoveCopyFolder" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  flowx="40" flowy="50" itemdescription=""  move="1"  waitstatusid="8"  waitactivate="1"  processactivated="1"  activatestatusid="3"  waitactivateselect="2"  enableemail="1"  emailserver="smtp.example.com"  emailusername="vandrel"  emailpasswordc2="CAAAAEpLbW5vcHFy"  emailport="587"  emailssl="1"  enableemailcollectfiles="1"  emailcollectfiles="5"  emailcollectwait="60"  emailto="a@example.com"  emailfrom="b@example.com"  emailsubject="Files"  emailattach="1"  emailtext="Hello&#xA;there"  destinationfolderid="2"  overwrite="4"  overwriteversion="-v$version"  altdestinationfolderid="6"  setstatus="2"  pagenumlength="5"  uploadmetadata="2" >
</action>
)xml"},
    {"CopyToFolder",
     R"xml(<action displaynam="Copy" type="MoveCopyFolder" priority="7" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  move="0"  destinationfolderid="1"  overwrite="0"  overwriteversion="-$version"  setstatus="0"  uploadmetadata="0" >
</action>
)xml"},
    {"SplitInsertingPageNumbers",
     R"xml(<action displaynam="Split" type="SplitFile" priority="2" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  replacepagenumber="0"  pageseparator="_"  multipageall="0"  renamesingle="0"  splitter="1"  destinationfolderid="1"  overwrite="0"  overwriteversion="-$version"  left="1"  pnnumberforwards="1"  pnto="_P"  pnforward="0"  setstatus="0"  pagenumlength="3"  uploadmetadata="0" >
</action>
)xml"},
    {"AddProject",
     R"xml(<action displaynam="Add project" type="AddProject" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  checkprojectgroup="0"  pagerange="16"  customviewid="7"  areaid="8"  maxpage="64"  waittime="5"  usecustomview="1"  setprojectgroup="3"  destinationfolderid="2"  overwrite="1"  overwriteversion="-$version"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"Creo",
     R"xml(<action displaynam="CREO" type="CREO" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  destinationfolderid="5"  overwrite="5"  overwriteversion="%Y-$version"  left="0"  pnnumberforwards="0"  pnto="6"  pnforward="1"  pnfrom="3"  setstatus="0"  uploadmetadata="0" >
</action>
)xml"},
    {"DistributeByPageNumber",
     R"xml(<action displaynam="Distribute" type="Prefix" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  distributetype="4"  duplicatetype="1"  createfolder="1"  noprefixfail="1"  allprefix="1"  duplicatenumberforwards="0"  duplicatefrom="2"  duplicateto="x"  duplicateforward="0"  duplicateseparator="-"  insertleft="0"  distributetext="A &amp; B"  unzip="1"  renamefirst="1"  overwrite="2"  overwriteversion="-$version"  left="0"  pnnumberforwards="0"  pnto="4"  pnforward="1"  pnfrom="1"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="1" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0"  flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0" lookupid="-1" default="1" />
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="A?" source="0" regexp="0"  flowpt1x="5" flowpt1y="0" flowpt2x="0" flowpt2y="0" prefixfolder="3" lookupid="0" />
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="B" source="0" regexp="0"  flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0" prefixfolder="4" lookupid="0" />
</prefixes>
</action>
)xml"},
    {"DistributeByText",
     R"xml(<action displaynam="Distribute" type="Prefix" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  distributetype="8"  duplicatetype="0"  createfolder="0"  noprefixfail="0"  allprefix="0"  duplicatenumberforwards="1"  duplicatefrom=""  duplicateto=""  duplicateforward="1"  duplicateseparator=""  insertleft="1"  distributetext="$projectcode"  destinationfolderid="3"  overwrite="1"  overwriteversion="-$version"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"ConvertInDesignPdf",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="13"  downsampletype="0"  quality="90"  dpi="300"  newextension="pdf"  filepath="/opt/profiles/press"  commandline="run $in $out"  savewarninglog="1"  zipdelay="1000"  indesignitemcode="2"  indesignpagenumlength="3"  enablemultilanguage="1"  indlngidforward="1"  indlngidto="4"  indlngidfrom="2"  indlngidnumberforwards="0"  indlngidrelativeto="0"  pdfprofile="Press"  erroroutput="1"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"ConvertCompareImage",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="5"  downsampletype="1"  quality="85"  dpi="72"  newextension=""  filepath=""  zipdelay="300000"  comparetype="1"  comparecopytype="2"  imcmpthreshold="11"  imcmparea="12"  imcmppercent="13"  imcmpmarkupmode="2"  imcmpopacity="40"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    // Numbers outside the lists of types and engines are kept as stored.
    {"ConvertRenderEngineOutsideTheList",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="3"  downsampletype="1"  quality="85"  dpi="72"  newextension=""  filepath=""  zipdelay="300000"  rendertype="7"  renderto="2"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"ConvertSplitterOutsideTheList",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="4"  downsampletype="1"  quality="85"  dpi="72"  newextension=""  filepath=""  zipdelay="300000"  splittype="9"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"ConvertTypeOutsideTheList",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="25"  downsampletype="1"  quality="85"  dpi="72"  newextension=""  filepath=""  zipdelay="300000"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"ConvertPitStop",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="18"  downsampletype="1"  quality="85"  dpi="72"  newextension=""  filepath=""  zipdelay="300000"  pitstoppdf="Print/Press.ppp"  pitstopactions="Fix/Fonts.eal?/srv/lists/Colour.eal"  pitstopreportforward="0" pitstopreportat="." pitstopreportinsertleft="1"  pitstoperrorforward="0" pitstoperrorat="3" pitstoperrorinsertleft="0"  pitstopreport="_log"  pitstopwarning="_warn"  pitstoperror="_error"  pitstopreportwarning="1"  pitstopreporterror="1"  pitstopoutputerror="1"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"ConvertPhotoshop",
     R"xml(<action displaynam="Convert" type="Convert" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  converttype="17"  downsampletype="1"  quality="85"  dpi="72"  newextension=""  filepath=""  zipdelay="300000"  usepsaction="1"  pssaveformat="1414088262"  destinationfolderid="3"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
    {"Import",
     R"xml(<action displaynam="Import" type="Import" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  importtype="2"  deleteimported="1"  usealternate="1"  storeid="1105"  findfile="0"  createxml="1"  link="http://archive.local/$id"  searchtext="a"  replacetext="b"  regex="^(\d+)"  importfilename="orders.txt"  originaloutputfilename="o.pdf"  outputoriginal="1"  separator=";"  onlylist="1"  indesignitemcode="1"  indesignpagenumlength="4"  enablemultilanguage="1"  indlngidforward="1"  indlngidto=""  indlngidfrom=""  indlngidnumberforwards="0"  indlngidrelativeto="0"  atforward="1"  atat="3"  atinsertleft="1"  destinationfolderid="2"  overwrite="3"  overwriteversion="-$version"  altdestinationfolderid="4"  setstatus="0"  uploadmetadata="0" >
<prefixes useprefix="0" synchronizelist="" usedefaultprefix="0" enablesynchronize="0">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0"  flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0" lookupid="-1" default="1" />
</prefixes>
</action>
)xml"},
};

// Carries no state of its own; the base class hands each test its Golden through GetParam. A new
// case therefore needs only a new entry in the table. The plain TEST at the end of the file has
// the same suite name but does not derive from this class. That works because the parameterized
// tests are registered with the prefix EveryKind in front.
class ActionRoundTrip : public testing::TestWithParam<Golden> {};

// Checks the reader and the writer against each other, so a value lost by either one shows up as a
// changed text. Some values are chosen to be hard. The styleid 4000000000 is above 2147483647 and
// would not survive a signed 32-bit integer. The line break in emailtext is written as a character
// reference, because an XML parser turns a plain line break in an attribute into a space. The
// metaids 3,1100,7 are unsorted, so their order must be kept.
TEST_P(ActionRoundTrip, WritesBackWhatItRead) {
  // Kept in a variable because it is needed twice, as the input and as the expected result. The
  // position values in a text have to agree for this to work: the reader prefers quorvaneflowx to
  // flowx, so a case with flowx 300 needs quorvaneflowx 300 too. At 0, flowx and flowy are left
  // out while quorvaneflowx and quorvaneflowy are still written.
  const QString text = QString::fromUtf8(GetParam().text);
  // Compares the whole text and not single attributes, so an attribute that is added, moved or no
  // longer written fails too. Anyone who changes the writer's output has to update the texts of
  // the kinds concerned. Both sides are turned into std::string because gtest prints those as
  // readable text and can show the differing lines of a multi-line value.
  EXPECT_EQ(actiontest::roundTrip(text).toStdString(), text.toStdString());
}

// Runs the one test body once for each entry of the table, so a failing case does not stop the
// others. The lambda takes the name from the entry, which gives names like
// EveryKind/ActionRoundTrip.WritesBackWhatItRead/Creo and lets a single case be picked with a
// gtest filter. Without it the cases would be numbered, and the numbers would shift whenever an
// entry is inserted.
INSTANTIATE_TEST_SUITE_P(EveryKind, ActionRoundTrip, testing::ValuesIn(goldens),
                         [](const testing::TestParamInfo<Golden>& testInfo) { return std::string(testInfo.param.name); });

// The prefix entries of a PitStop action are PitStop entries (their profile
// and Action Lists); those of the other convert types name a text.
TEST(ActionRoundTrip, APitstopActionsPrefixEntriesArePitstopEntries) {
  // The same child element is used for both convert types, so any difference in the result can
  // come only from converttype. It holds one entry with the prefix AB and a pitstoppdf value,
  // which matters to just one of the two kinds of entry. Nothing marks the entry as the default
  // one, and usedefaultprefix is 0, so it has to turn up among the ordinary entries.
  const QString entry = QStringLiteral(
      "<prefixes useprefix=\"1\" synchronizelist=\"\" usedefaultprefix=\"0\" enablesynchronize=\"0\">\n"
      "<prefix pnfrom=\"\" pnto=\"\" pnforward=\"1\" numberforwards=\"0\" removeprefix=\"0\" removefromto=\"0\" "
      "relativeto=\"0\" prefix=\"AB\" source=\"0\" regexp=\"0\" pitstoppdf=\"Print/Press.ppp\" pitstopactions=\"\" "
      "lookupid=\"-1\" />\n</prefixes>\n");
  // Pairs a converttype with the kind of entry it must produce: 18 gives prefixEntryPitStop and 1
  // gives prefixEntryText. The casts to int make both elements std::pair<int, int>, as the braced
  // list needs one common type, and let the comparisons below work on plain numbers.
  for (const auto& [type, kind] : {std::pair{18, int(actions::prefixEntryPitStop)},
                                   std::pair{1, int(actions::prefixEntryText)}}) {
    // The type is an attribute of the action while the entries sit in a child element, so the
    // entries' kind is decided by their parent. The two arg calls fill %1 first and %2 second. The
    // long entry text goes in last, so no later call searches it for place markers.
    const auto action = actiontest::read(
        QStringLiteral("<action type=\"Convert\" converttype=\"%1\">\n%2</action>").arg(type).arg(entry));
    // Tests the action before its prefix set, in that order, so that a failed reading is not
    // dereferenced. As an ASSERT it leaves the whole test and not just this turn of the loop: if
    // type 18 fails here, type 1 is not tried.
    ASSERT_TRUE(action && action->destinationPrefixes);
    // The set itself records a kind, apart from the one on each entry. The type is added to the
    // message because both turns of the loop share this line, and the compared numbers alone would
    // not say which convert type failed.
    EXPECT_EQ(action->destinationPrefixes->entryType, kind) << type;
    // Exactly one entry is expected, so the reader must not add a default entry of its own to this
    // list when the element has none. It is an ASSERT because front() on an empty list is
    // undefined.
    ASSERT_EQ(action->destinationPrefixes->entries()->size(), 1u);
    // The entry must carry the same kind as its set. Checking both catches a reader that sets the
    // kind on the set but creates the entries with another.
    EXPECT_EQ(action->destinationPrefixes->entries()->front().type, kind);
    // Comes from useprefix 1 on the child element, and must hold for both kinds of entry.
    EXPECT_TRUE(action->destinationPrefixes->usePrefix);
    // Expected for both types. For converttype 1 the entry is a text entry, yet the profile given
    // on it has to be written back all the same, so changing the kind of an entry must not drop
    // values that the kind does not use.
    EXPECT_TRUE(actiontest::write(*action).contains(QStringLiteral("pitstoppdf=\"Print/Press.ppp\"")));
  }
}

}  // namespace
