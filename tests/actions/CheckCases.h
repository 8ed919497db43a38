// Settings files whose actions hold deliberate mistakes, with the exact
// lines the configuration check reports for them. HOME in a text stands for
// the program folder. Folders 1 to 3 are shared: 1 the target "out", 2 a
// folder for notifications, 3 a folder on an FTP server; each case has its
// own hot folder, filename template and flow (named after the case).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace actiontest {

// Pairs wrong configurations with the report each must give, and builds the settings XML that
// holds them. A CheckCase carries fragments of XML for one flow. checkCases() holds the table of
// such cases, and checkSettingsFile() pastes any chosen set of them, in the order given, into one
// complete settings document. The service tests reuse the struct with correct actions and empty
// `lines`, just to get a running flow. They fill it by position, so a field added or moved here
// shifts the meaning of every initializer.
struct CheckCase {
  // Serves as the group's name and, behind "in-", as the name of the hot folder. It must therefore
  // differ between the cases of one file, or two flows would read the same folder. It goes into
  // the XML unescaped, so it must hold no quote, ampersand or angle bracket.
  const char* flow;
  // Pasted into the <template> tag behind its name and id. It must not set either of these again,
  // since XML does not allow an attribute twice in one tag.
  QByteArray definition;  // attributes of the filename template
  // Pasted into the <folder> tag behind id and name, under the same rule against repeated
  // attributes. It may be empty, as in "Upload", and the folder then has just its id and name.
  QByteArray folder;      // extra attributes of the hot folder
  // One or more whole elements, in the order the flow holds them. That order is part of some
  // cases: in "Order" a move stands before a second action, which gives "Move action must be the
  // last action in action list". HOME may appear here too, because the replacement runs over the
  // finished document.
  QByteArray actions;     // the template's <action> elements
  // One entry for each reported line, repeats included: "Order" lists its folder message twice,
  // once for each of its two actions. checkSettingsFile() does not read this field, so HOME is
  // still unreplaced here and whoever compares the lines has to put the program folder in.
  QStringList lines;      // "message. Action : name" (". Group : flow." follows)
};

// Filename templates with and without a project code.
inline const QByteArray noProjectCode = "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"1\"";
// The counterpart that does extract a project code, from positions 1 to 3. The hot folder's own
// nopccheck has to agree with the template: "Base" joins the template without a code to
// nopccheck="0", "Order" joins this one to nopccheck="1", and each expects the message for its
// kind of mismatch. Both constants start and end without a blank, as checkSettingsFile() puts the
// blank in front. As inline variables they are initialized before the namespace-scope objects that
// follow in an including file, so a test may build a constant CheckCase from them.
inline const QByteArray projectCode = "extension=\"*.PDF\" pcfrom=\"1\" pcto=\"3\" nopccheck=\"0\" pnall=\"1\"";

// Builds the table on the first call and hands out the same one afterwards. Since the vector is
// constant and never grows, pointers to its elements stay good for the rest of the run, which is
// what checkSettingsFile() needs: it takes a list of pointers, so a test can put one case, several
// or all of them in a file.
inline const std::vector<CheckCase>& checkCases() {
  // Adjacent string literals join into one, which is how long messages are split here; a comma
  // forgotten between two messages would also join them, silently, into a single expected line.
  // Attributes left out count as much as those given: "Split" names no destination folder and so
  // expects "You must add destination folder". Counts in messages follow the ids: in "XML"
  // uploadids="5" gives "1 properties" to upload, and storeids="6,7" gives "2 properties" to
  // store.
  static const std::vector<CheckCase> cases{
      {"Base", noProjectCode,
       "nopccheck=\"0\"",
       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" setstatus=\"1\" statusid=\"3\" "
       "enablestatuswait=\"1\" statuswaitid=\"9\" resetdbcounter=\"1\" uploadmetadata=\"1\" notificationfolderid=\"0\" "
       "enablesmsnotification=\"1\" smsto=\"a\"><renamerules>"
       "<renamerule type=\"13\" insert=\"0\"/><renamerule type=\"9\"/><renamerule type=\"5\"/>"
       "<renamerule type=\"11\"/></renamerules></action>",
       {"Folder HOME/in-Base/ setting was not \"don't check PC\" but filename template does not extract PC. Action : Move to folder",
        "Template must extract projectcode if you want to set status. Action : Move to folder",
        "Insert subfolder name rename rule requires that source folder has recursive option turned on. Action : Move to folder",
        "Depth in renamerule must be 1 or larger (current value 0). Action : Move to folder",
        "Filename template must extract projectcode if you use rename rule CREO. Action : Move to folder",
        "CREO rename rule must be the first rename rule. Action : Move to folder",
        "If you use rename rule insert project code, Itemcode Unique option in Options->XML must be on. Action : Move to folder",
        "If you use rename rule Check projectcode, Itemcode Unique option in Options->XML must be on. Action : Move to folder",
        "Rename rule Check projectcode must the the first rule in list. Action : Move to folder",
        "Rename rule Check projectcode requires that filename template extracts projectcode. Action : Move to folder",
        "The statuscode in wait is not valid. Action : Move to folder",
        "Wait for status can only be set if filename template extracts projectcode. Action : Move to folder",
        "The statuscode is not valid. Action : Move to folder",
        "Filename template must extract projectcode if counter operation (under set status tab) is used and "
        "options->itemcode unique is not enabled. Action : Move to folder",
        "Please select a notification folder. Action : Move to folder",
        "SMS username and password must be filled out under options->alert. Action : Move to folder",
        "Filename template must extract projectcode if action->Meta data is enabled and options->itemcode unique is not "
        "enabled. Action : Move to folder"}},
      {"Order", projectCode, "nopccheck=\"1\"",
       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" notificationfolderid=\"3\"/>"
       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"0\"/>",
       {"Folder HOME/in-Order/ setting was \"don't check PC\" but filename template extracts PC. Action : Move to folder",
        "Notification folder cannot be FTP. Action : Move to folder",
        "Move action must be the last action in action list. Action : Move to folder",
        "Folder HOME/in-Order/ setting was \"don't check PC\" but filename template extracts PC. Action : Move to folder",
        "You must add destination folder. Action : Move to folder"}},
      {"Upload", "extension=\"*.TIF\" nopccheck=\"1\" pnall=\"1\"", "",
       "<action type=\"MoveCopyQuorvane\" move=\"1\" waitfile=\"1\" destinationfolderid=\"1\" uploadtype=\"2\"/>",
       {"Action needs projectcode but template does not extract projectcode. Action : Move to Quorvane",
        "The statuscode is not valid. Action : Move to Quorvane",
        "Wait folder must be source folder. Action : Move to Quorvane",
        "Action only accepts .pdf files extension match is *.TIF. Action : Move to Quorvane"}},
      {"Publish", noProjectCode, "",
       "<action type=\"Publish\" kvusegroup=\"1\" kvgroupid=\"-1\" kvuseskin=\"1\" kvskinid=\"-2\" kvusestaticlink=\"1\" "
       "kvstaticlinkid=\"-1\" kvuseextractlanguage=\"1\" kvfromtype=\"0\" kvtotype=\"1\"/>",
       {"Please fill out from field in  extract language. Action : Publish to Korvenda",
        "Please fill out to field in  extract language. Action : Publish to Korvenda",
        "Please fill out from field in  timestamp to publish. Action : Publish to Korvenda",
        "Please fill out to field in  timestamp to publish. Action : Publish to Korvenda",
        "use group is checked, please fill out group id. Action : Publish to Korvenda",
        "use skin is checked, please fill out skin id. Action : Publish to Korvenda",
        "use static link is checked, please fill out static link id. Action : Publish to Korvenda"}},
      // Each Korvenda entry of the prefix list is checked as the action's own settings are.
      {"PublishList", noProjectCode, "",
       "<action type=\"Publish\"><prefixes useprefix=\"1\"><prefix prefix=\"DK\" pnfrom=\"1\" pnto=\"2\" "
       "kvusegroup=\"1\" kvgroupid=\"-1\" kvusestaticlink=\"1\" kvstaticlinkid=\"4\" kvfromtype=\"1\" "
       "kvtotype=\"1\"/></prefixes></action>",
       {"Prefix 'DK' :use group is checked, please fill out group id. Action : Publish to Korvenda"}},
      {"XML", noProjectCode, "replaceexisting=\"1\"",
       "<action type=\"XML2Quorvane\" option0=\"0\" option1=\"1\" option4=\"1\" setpc=\"3\" uploadids=\"5\" "
       "storeids=\"6,7\"/>",
       {"The ProjectGroup is not valid. Action : XML to Quorvane",
        "The statuscode is not valid. Action : XML to Quorvane",
        "Action only accepts .xml files extension match is *.PDF. Action : XML to Quorvane",
        "1 properties are set to upload on Meta Data tab but Do not upload is also checked on Store Itemcode tab. Action : XML to Quorvane",
        "2 properties are set to store on Meta Data tab Store Itemcode option on Store Itemcode tab should also be "
        "checked. Action : XML to Quorvane",
        "XML to Quorvane is incompatible with \"Replace files...\" folder options. Action : XML to Quorvane",
        "The settings hold no XML schema (xs:schema) to validate the documents against. Action : XML to Quorvane",
        "Itemcode exists options under store itemcode tab requires that Itemcode unique option under Options->XML is "
        "turned on, all Item code exists options have been turned off. Action : XML to Quorvane",
        "Filename template must extract projectcode if you use Use Project set in filename option. Action : XML to Quorvane"}},
      {"Stylesheet", "extension=\"*.XML\" nopccheck=\"1\" pnall=\"1\"", "",
       "<action type=\"XML2Quorvane\" setprojectgroup=\"0\" setstatus=\"0\" option0=\"1\" option1=\"0\" noxmlupload=\"1\" "
       "stylesheettype=\"2\" "
       "stylesheetfile=\"HOME/style.xsl\"/>",
       {"Could not open external stylesheet. Action : XML to Quorvane"}},
      {"Wait", projectCode, "",
       "<action type=\"MoveCopyFolder\" move=\"0\" destinationfolderid=\"1\" waitstatusid=\"5\" waitactivate=\"2\" "
       "processactivated=\"0\" "
       "moveinsertprojectcode=\"1\"/>"
       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" waitstatusid=\"5\" enableemail=\"1\" "
       "emailport=\"0\" emailusername=\"u\" enableemailcollectfiles=\"1\"/>",
       {"The wait statuscode is not valid. Action : Copy to folder",
        "The statuscode for activating other files is not valid. Action : Copy to folder",
        "There is allready a wait for statuscode action with this statuscode Invalid statuscode. Action : Copy to folder",
        "You must select folder in rename rule insert projectcode. Action : Copy to folder",
        "The wait statuscode is not valid. Action : Move to folder",
        "There is allready a wait for statuscode action with this statuscode Invalid statuscode. Action : Move to folder",
        "Email : Server field cannot be empty. Action : Move to folder",
        "Email : Port cannot be 0. Action : Move to folder",
        "Email : Username and password fields  must both be filled out or both be empty. Action : Move to folder",
        "Email : From field cannot be empty. Action : Move to folder",
        "Email : To field cannot be empty. Action : Move to folder",
        "Email : Subject field cannot be empty. Action : Move to folder"}},
      {"Split", "extension=\"*.TIF\" nopccheck=\"1\" pnall=\"1\"", "",
       "<action type=\"SplitFile\" replacepagenumber=\"0\"/>"
       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>",
       {"You must add destination folder. Action : Split PDF",
        "Must be last action in list and can't be combined with move action (use copy). Action : Split PDF",
        "Split action can only be combined with copy to folder action that does not set status or upload meta data to "
        "Quorvane. Action : Split PDF",
        "Please fill out \"at\" field. Action : Split PDF",
        "Action only accepts .pdf files extension match is *.TIF. Action : Split PDF"}},
      {"AddProject", noProjectCode, "",
       "<action type=\"AddProject\" setprojectgroup=\"3\"/>",
       {"Action needs projectcode but template does not extract projectcode. Action : Add New Quorvane Project",
        "You must add destination folder. Action : Add New Quorvane Project",
        "The filename template does not extract ProjectGroup. Action : Add New Quorvane Project"}},
      {"Creo", projectCode, "replaceexisting=\"2\"",
       "<action type=\"CREO\" destinationfolderid=\"1\" pnfrom=\"2\"/>",
       {"Folder option OverwriteMatching has been turned off. Action : Creo file name add-on",
        "Please fill out to and from fields. Action : Creo file name add-on"}},
      {"Distribute", noProjectCode, "",
       "<action type=\"Prefix\" distributetype=\"2\" duplicatetype=\"2\" unzip=\"1\" destinationfolderid=\"3\"/>"
       "<action type=\"Prefix\" distributetype=\"9\"/>",
       {"Projectcode distribution requires that filename template extracts projectcode. Action : Distribute to folder",
        "Unzip and duplicate function are incompatible, one must be turned off. Action : Distribute to folder",
        "Destination folder cannot be FTP if you are using duplicate or unzip function (folder /remote/). Action : "
        "Distribute to folder",
        "Fill out regular expression match group. Action : Distribute to folder"}},
      {"Convert", noProjectCode, "",
       "<action type=\"Convert\" converttype=\"0\" quality=\"0\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/bin/convert-it\" destinationfolderid=\"3\"/>"
       "<action type=\"Convert\" converttype=\"3\" rendertype=\"4\" renderto=\"0\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"1\" filepath=\"Standard\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"5\" comparetype=\"0\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"10\" mergetype=\"1\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"10\" zipdelay=\"1000\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"12\" filepath=\"HOME/watermark.pdf\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"13\" destinationfolderid=\"1\"/>"
       "<action type=\"Convert\" converttype=\"11\" zipfolders=\"1\" destinationfolderid=\"1\"/>",
       {"Convert - Create PDF JPEG quality 0 gives the lowest quality, 85 is usual. Action : Convert - Create PDF",
        "Target folder can't be FTP. Action : Convert - External program",
        "Could not find HOME/bin/convert-it - please enter a valid path to a file. Action : Convert - External program",
        "PDF output not supported for separations, setup new action to convert to pdf. Action : Convert - Render",
        "Convert - Distiller profile Standard not found. Action : Convert - Acrobat Distiller",
        "Compare folder not valid. Action : Convert - Compare image",
        "Filename template must be bmp if you use bmp compare. Action : Convert - Compare image",
        "Merge type requires the filename template extracts project code. Action : Convert - Merge PDFs",
        "Convert - merge PDF must be last action on filename template. Action : Convert - Merge PDFs",
        "Wait time must be between 1 minute and 120 minutes. Action : Convert - Merge PDFs",
        "Convert - merge PDF must be last action on filename template. Action : Convert - Merge PDFs",
        "Convert - Insert Watermark watermark file HOME/watermark.pdf not found. Action : Convert - Insert watermark in PDF",
        "Convert: make pdf from indesign document requires that filename template option fields can overlap is off if "
        "actions is to insert pagenumber or name in filename. Action : Convert - Create PDF from InDesign document",
        "Convert - Indesign to PDF: Folder mirror type must be Leave file and do not copy. Action : Convert - Create "
        "PDF from InDesign document",
        "Convert - zip needs the name of the zip file. Action : Convert - ZIP files or folders",
        "Convert - zip when zip folders is enabled mirror type (mirror tab in folder options) on source folder must be "
        "Leave File. Action : Convert - ZIP files or folders",
        "Convert - zip when zip folders is enabled folder must read files recursively (advanced tab in folder options). "
        "Action : Convert - ZIP files or folders",
        "Convert - zip when zip folders is enabled folder must read hidden and system files (advanced tab in folder "
        "options). Action : Convert - ZIP files or folders"}},
      {"Import", noProjectCode, "",
       "<action type=\"Import\" importtype=\"8\" usealternate=\"1\" destinationfolderid=\"1\"/>"
       "<action type=\"Import\" importtype=\"6\" destinationfolderid=\"3\"/>"
       "<action type=\"Import\" importtype=\"4\" destinationfolderid=\"1\"/>"
       "<action type=\"Import\" importtype=\"3\" destinationfolderid=\"1\"/>",
       {"Import folder not valid. Action : Import - Activate InDesign page",
        "Filename template must extract both project code and item code. Action : Import - Activate InDesign page",
        "Neither destination nor import/alternate folder can be ftp. Action : Import - Import font",
        "Destination folder must be Vandrel font folder. Action : Import - Import font",
        "Destination folder must have mirror type Leave file and do not copy. Action : Import - Activation XML",
        "Import indesign action requires that filename template extracts project code. Action : Import - InDesign Document",
        "Import indesign action requires that filename template option fields can overlap is off. Action : Import - "
        "InDesign Document",
        "Import indesign action cannot be the last action in list. Action : Import - InDesign Document",
        "Import - InDesign action requires that you choose an activation folder under options->edit. Action : Import - "
        "InDesign Document"}},
      // A zip name that leads out of the destination folder fails every file at run time.
      {"ZipName", noProjectCode, "",
       "<action type=\"Convert\" converttype=\"11\" filepath=\"../$filetitle.zip\" destinationfolderid=\"1\"/>",
       {"Convert - zip name ../$filetitle.zip cannot name a file in the destination folder: it holds \"/\". Action : "
        "Convert - ZIP files or folders"}},
  };
  // Returned by reference, not copied, so that addresses taken from the elements belong to the
  // lasting table.
  return cases;
}

// A settings file holding the cases (one flow each). `root` goes into the
// root element (options).
inline QByteArray checkSettingsFile(const QString& home, const std::vector<const CheckCase*>& cases,
                                    const QByteArray& root = {}) {
  // The document lists all templates, then all folders, then all groups, while each case adds to
  // all three. Collecting them in separate buffers lets one pass over the cases fill every
  // section.
  QByteArray definitions, folders, groups;
  // The shared folders take ids 1 to 3, and the cases' own folders are numbered from 4. Adding a
  // shared folder means raising that start as well, and with it the folder ids that tests write
  // out, such as destinationfolderid="5" in the mirror tests. The path /remote/ of the FTP folder
  // reappears in an expected line of "Distribute".
  folders += "<folder id=\"1\" name=\"HOME/out/\"/>\n<folder id=\"2\" name=\"HOME/notify/\"/>\n"
             "<folder id=\"3\" name=\"ftp.example.net\" ftpfolder=\"/remote/\" ftphostname=\"ftp.example.net\" "
             "ftpport=\"21\"/>\n";
  // Ids come from the position in `cases`, not from the case itself, so the same case gets other
  // ids in another list. With an empty list the loop adds nothing, and the file holds the shared
  // folders but no template and no flow.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The pointer is followed unchecked, so no entry may be null. The cases are read only during
    // this call; the result keeps no link to them.
    const CheckCase& c = *cases[i];
    // Used for both the template and the group of a case, whose ids are counted separately from
    // the folders'. The cast selects one overload of number() whatever type std::size_t is on the
    // platform.
    const QByteArray number = QByteArray::number(qulonglong(i + 1));
    // Continues after the three shared folders: the first case gets folder 4, the second folder 5.
    // An action can thus deliver into another flow's hot folder by its place in the list, as
    // "Deliver" in first place does with the folder of "Mirrored" in second.
    const QByteArray folderId = QByteArray::number(qulonglong(i + 4));
    // The first case becomes template "T1" with id 1. The name is free of the flow's name; the
    // group below finds the template by its id.
    definitions += "<template name=\"T" + number + "\" id=\"" + number + "\" " + c.definition + "/>\n";
    // For "Base" this gives HOME/in-Base/, the very path its first expected line names, so the two
    // must change together. The FTP mirror test also searches the finished text for this name
    // attribute, closing slash included, and swaps it for the attributes of a server folder.
    folders += "<folder id=\"" + folderId + "\" name=\"HOME/in-" + c.flow + "/\" " + c.folder + "/>\n";
    // The group holds no folder or template of its own: each orgid refers to an id written in the
    // sections above, so the numbers here must be the ones just used there. For the second case
    // that is folder 5 with template 2.
    groups += "<group id=\"" + number + "\" name=\"" + c.flow + "\" active=\"1\"><folders>\n<folder orgid=\"" + folderId +
              "\"><templates>\n<template orgid=\"" + number + "\" expanded=\"1\" failfolder=\"HOME/fail/\">\n<actions>\n" +
              c.actions + "\n</actions>\n</template>\n</templates>\n</folder>\n</folders></group>\n";
  }
  // `root` lands behind the fixed attributes of the root tag, so it can add options but must not
  // repeat one, such as tempfolder or pollinterval. The encoding named in the first line has to
  // match the toUtf8() below, or a program folder with accented letters would be misread.
  QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel type=\"vandrel_setup\" "
                   "defaultfailfolder=\"HOME/fail/\" tempfolder=\"HOME/TEMP/\" pollinterval=\"100\" "
                   "remotepollinterval=\"100\" " + root + ">\n<templatelist>\n" + definitions +
                   "</templatelist>\n<folders>\n" + folders + "</folders>\n<groups>\n" + groups + "</groups>\n</vandrel>\n";
  // Done last, over the whole text, so that HOME works in every fragment and in `root` alike. It
  // replaces each HOME in capitals, even inside a longer word, so no flow name or attribute may
  // contain it by chance. `home` comes without a closing slash, since the texts add their own:
  // /tmp/t turns HOME/out/ into /tmp/t/out/. It is not escaped for XML either, so it must hold no
  // ampersand, quote or angle bracket.
  return xml.replace("HOME", home.toUtf8());
}

}  // namespace actiontest
