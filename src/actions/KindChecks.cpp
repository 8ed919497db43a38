// Each action kind's additions to the base check (ActionChecks.cpp).
#include "actions/ActionKinds.h"
#include "actions/CheckContext.h"
#include "actions/StyleSheet.h"
#include "actions/ZipRules.h"
#include "actions/korvenda/KorvendaSettings.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/settings/MailSettings.h"
#include "model/flow/ModelLookups.h"
#include "model/xml/SchemaCollection.h"
#include "platform/Paths.h"
#include "standins/DistillerProfiles.h"

namespace actions {
namespace {

// A null folder counts as not FTP, so callers can pass a destination that was never set.
bool isFtp(const FolderNode* folder) { return folder && folder->isFtp(); }

// Both names get the trailing separator first, so a path written with it equals the same path
// written without it.
bool sameFolderName(const QString& a, const QString& b) {
  return platform::withTrailingSeparator(a).compare(platform::withTrailingSeparator(b), Qt::CaseInsensitive) == 0;
}

// Some folder of the model with templates whose name is `name` (ignoring case).
bool isSourceFolderNamed(FlowModel& model, const QString& name) {
  // Held for the whole walk, because the loop uses the folders themselves and not copies.
  std::lock_guard lock(model.foldersLock);
  for (const auto& folder : model.folders()) {
    if (folder->isSourceFolder() && sameFolderName(folder->path(), name)) return true;
  }
  return false;
}

}  // namespace

// Runs the base check and then adds its own findings. An error does not end the method, so one
// check can report several problems.
void AMoveCopyQuorvane::check(CErrorCheck& check) {
  ActionNode::check(check);
  // A missing destination is reported in the same way as one that is not a source folder.
  if (waitFile && (!destinationFolder || !destinationFolder->isSourceFolder())) {
    check.error(this, "Wait folder must be source folder");
  }
  if (uploadType == 2) checkExtension(check, ".pdf");
}

void AKorvendaPublish::check(CErrorCheck& check) {
  ActionNode::check(check);
  // With a destination list in use, the action's own korvenda attributes are not examined here.
  if (destinationListInUse()) return;
  const auto settings = korvendaStruct::fromAttributes(korvenda);
  // Serious: processing does not start while one stands.
  for (const QString& error : settings.check(QString())) check.error(this, "%s", error);
}

// Takes over the other action's settings but keeps the style sheet this one has loaded. copyAs
// would replace the pointer, so it is set aside before and put back after; check is the place
// where a sheet is loaded from styleSheetFile.
void AXMLQuorvane::copy(const ActionNode& other) {
  auto ownSheet = styleSheet;
  copyAs<AXMLQuorvane>(other);
  styleSheet = std::move(ownSheet);
}

// Does more than report: it looks up the index of the old status, may switch options on or off,
// and loads the style sheet. The conflicts tested first are independent of each other. Inside the
// try block the order matters, because a throw skips all the steps after it.
void AXMLQuorvane::check(CErrorCheck& check) {
  ActionNode::check(check);
  checkExtension(check, ".xml");
  const CheckContext context(*this);
  if (!uploadIds.empty() && options[noXmlUpload]) {
    check.error(this, "%i properties are set to upload on Meta Data tab but Do not upload is also checked on Store "
                      "Itemcode tab", int(uploadIds.size()));
  }
  if (!storeIds.empty() && !options[storeItemCode]) {
    // Only a warning: this same check switches the option on below.
    check.warning(this, false, "%i properties are set to store on Meta Data tab Store Itemcode option on Store Itemcode "
                               "tab should also be checked", int(storeIds.size()));
  }
  if (context.source && context.source->settings.replaceexisting != replaceNone) {
    check.error(this, "XML to Quorvane is incompatible with \"Replace files...\" folder options");
  }
  // Every posted document is validated: without schemas none would pass.
  const FlowModel* model = flowModel();
  // The schema is required unless storeItemCode and noXmlUpload are both set. A missing model
  // counts as one without schemas.
  if (!(options[storeItemCode] && options[noXmlUpload]) && (!model || model->schemas.empty())) {
    check.error(this, "The settings hold no XML schema (xs:schema) to validate the documents against");
  }

  // The store-item-code settings and the style sheet. A warning does not end
  // the step (the style sheet is still loaded); an error does.
  const auto report = [&](const CWException& e) {
    // Shared by the findings that let the step go on, which call it directly, and by those that
    // are thrown and caught below. The exception's own failNow is passed on, where the plain
    // warnings pass false.
    debugLog("AXMLQuorvane::check error %s", e.message());
    check.warning(this, e.failNow(), "%s", e.message());
  };
  const bool unique = check.settings().itemCodeUnique;
  try {
    // The id is the setting and the index is derived from it, so the index is looked up again at
    // each check. A negative index means that no status code has this id.
    oldStatusIndex = findStatusCodeIndex(check.model(), oldStatusId);
    if (unique) {
      if (options[setStatusWhenExists] && oldStatusIndex < 0) {
        // Reported without a throw, so the folder tests and the loading of the style sheet still
        // take place.
        report(CWException(QStringLiteral("Status for itemcode / old projectcode in Store itemcode tab is not valid")));
      }
      // The throw for a missing folder also protects the next test, which dereferences the
      // pointer.
      if (options[moveWhenExists] && !oldDestFolder) throwFail("Folder in Store itemcode is not valid");
      if (options[moveWhenExists] && !oldDestFolder->isSourceFolder()) {
        throwFail("Folder in Store itemcode tab must be a source folder");
      }
    } else if (options[checkExistingStatus] || options[setStatusWhenExists] || options[moveWhenExists]) {
      // These options are refused unless item codes are unique, so all three are cleared together.
      // The next check finds them off and does not repeat the warning.
      options[checkExistingStatus] = options[setStatusWhenExists] = options[moveWhenExists] = false;
      report(CWException(QStringLiteral(
          "Itemcode exists options under store itemcode tab requires that Itemcode unique option under Options->XML is "
          "turned on, all Item code exists options have been turned off")));
    }
    if (setPc == 3 && !context.extractsProjectCode()) {
      throwFail("Filename template must extract projectcode if you use Use Project set in filename option");
    }
    // Carries out what the warning above announced: properties to store imply the option. It is
    // not reached when one of the tests above has thrown.
    if (!storeIds.empty()) options[storeItemCode] = true;
    // Without a model nothing can be running, so the style sheet is loaded afresh.
    const bool running = flowModel() && flowModel()->runState().processingRunning.load();
    // The sheet is reloaded at each check, except while processing runs, a sheet is loaded and the
    // flow is not stopped; then the one in use stays. An action that has no sheet yet gets one
    // even during processing.
    if (styleSheetType != 0 && !(running && styleSheet && !isFlowStopped())) {
      // Cleared before loading, so that a load that throws leaves no sheet instead of the previous
      // one.
      styleSheet.reset();
      styleSheet = StyleSheet::load(styleSheetFile);
    }
  } catch (const CWException& e) {
    report(e);
  }
}

void AMoveCopyFolder::check(CErrorCheck& check) {
  // Cleared before the base check is called, so that the base check already works with the reduced
  // flags.
  flags &= ~unsigned(capNoProjectCodeTemplate);
  ActionNode::check(check);
  FlowModel& model = check.model();
  if (waitForStatus) {
    // Both indexes are derived from the stored ids at each check and are negative for an unknown
    // id. The one for activation is stored in any case but matters for the warning only when
    // waitActivate is 2.
    waitStatusIndex = findStatusCodeIndex(model, waitStatusId);
    if (waitStatusIndex < 0) check.warning(this, false, "The wait statuscode is not valid");
    activateStatusIndex = findStatusCodeIndex(model, activateStatusId);
    if (activateStatusIndex < 0 && waitActivate == 2) {
      check.warning(this, false, "The statuscode for activating other files is not valid");
    }
    for (ActionNodeBase* other : CheckContext(*this).actions) {
      const auto* sibling = dynamic_cast<const AMoveCopyFolder*>(other);
      // Compares the ids and not the indexes: two different unknown ids both have a negative index
      // but are no duplicates. Actions of another kind fail the cast and are skipped, as is this
      // action itself. Of two actions with the same id, each reports the clash in its own check.
      if (!sibling || sibling == this || !sibling->waitForStatus || sibling->waitStatusId != waitStatusId) continue;
      // The index can be negative here, since an invalid status was only a warning; the message
      // then shows a fixed text in place of the name.
      const QString status = waitStatusIndex >= 0 ? statusNameAt(model, waitStatusIndex) : QStringLiteral("Invalid statuscode");
      check.error(this, "There is allready a wait for statuscode action with this statuscode %s", status);
    }
    if (check.settings().itemCodeUnique && waitActivate != 0 && waitActivateSelect == 0) {
      check.error(this, "If \"Activate files with same itemcode\" is used itemcode unique option under options->XML must "
                        "be turned off");
    }
  }
  if (moveInsertProjectCode && !altDestinationFolder) check.error(this, "You must select folder in rename rule insert projectcode");

  const emailSendStruct mail = emailSendStruct::of(email);
  // All that follows concerns the mail alone. A test that has nothing to do with mail must stand
  // above this return, or it is skipped whenever mail is off.
  if (!mail.enable) return;
  if (mail.server.isEmpty()) check.error(this, "Email : Server field cannot be empty");
  if (mail.port == 0) check.error(this, "Email : Port cannot be 0");
  // Compares the two empty states: both empty or both filled in passes, and one without the other
  // is an error.
  if (mail.userName.isEmpty() != mail.password.isEmpty()) {
    check.error(this, "Email : Username and password fields  must both be filled out or both be empty");
  }
  if (mail.from.isEmpty()) check.error(this, "Email : From field cannot be empty");
  if (mail.to.isEmpty()) check.error(this, "Email : To field cannot be empty");
  if (mail.subject.isEmpty()) check.error(this, "Email : Subject field cannot be empty");
  if ((mail.collectMode == collectProjectCode || mail.collectMode == collectBoth) &&
      !CheckContext(*this).extractsProjectCode()) {
    check.error(this, "Email collect multiple files option requires that filename template extracts projectcode");
  }
}

// Requires this action to be the last of its template and looks at the ones before it, which may
// only be plain copies to a folder.
void ASplit::check(CErrorCheck& check) {
  ActionNode::check(check);
  const CheckContext context(*this);
  if (!context.isLast(*this)) check.error(this, "Must be last action in list and can't be combined with move action (use copy)");
  // Stops before the last entry, which the test above expects to be this action. Writing i + 1 <
  // size instead of i < size - 1 matters for an empty list, where the unsigned subtraction would
  // wrap to a huge number.
  for (std::size_t i = 0; i + 1 < context.actions.size(); ++i) {
    const auto* other = dynamic_cast<const ActionNode*>(context.actions[i]);
    // Three things disqualify an earlier action: another kind, a status it sets, or metadata it
    // handles. The error is added once for each such action.
    if (other && (other->kind() != actionMoveCopyFolder || other->setStatus != 0 || other->metadataMode != 0)) {
      check.error(this, "Split action can only be combined with copy to folder action that does not set status or upload "
                        "meta data to Quorvane");
    }
  }
  if (!replacePageNumber && pnToText.isEmpty()) check.error(this, "Please fill out \"at\" field");
  checkExtension(check, ".pdf");
}

// Changes the source folder where AXMLQuorvane::check reports an error for the same setting. The
// setting belongs to the folder, so the change reaches beyond this action.
void ACreo::check(CErrorCheck& check) {
  ActionNode::check(check);
  const CheckContext context(*this);
  if (context.source && context.source->settings.replaceexisting != replaceNone) {
    // Saved with the folder's settings at the next save.
    context.source->settings.replaceexisting = replaceNone;
    // Raised only when the setting was really changed; the next check finds it off and stays
    // silent.
    check.warning(this, false, "Folder option OverwriteMatching has been turned off");
  }
  if (pnFromText.isEmpty() || pnToText.isEmpty()) check.error(this, "Please fill out to and from fields");
}

// The distribution rules are tested for every action, and the rest only when duplicating or
// unzipping is in use.
void APrefix::check(CErrorCheck& check) {
  ActionNode::check(check);
  clearUsedFolders(false);
  const CheckContext context(*this);
  if (distributeType == 2 && !context.extractsProjectCode()) {
    check.error(this, "Projectcode distribution requires that filename template extracts projectcode");
  }
  if (distributeType == 9 && distributeText.isEmpty()) check.error(this, "Fill out regular expression match group");
  // Derived from distributeType at each check, so it follows a changed setting in both directions.
  onlyList = distributeType == 5;
  // From here on the tests concern duplicating and unzipping. Rules that hold for every action
  // have to stand above this return.
  if (duplicateType == 0 && !unzip) return;
  if (duplicateType != 0 && unzip) check.error(this, "Unzip and duplicate function are incompatible, one must be turned off");
  std::vector<FolderNode*> targets;
  // Distribution type 0 takes its targets from the entries of the list, and the other types have
  // the one destination folder. Either source may add a null folder, which isFtp accepts.
  if (distributeType == 0) {
    for (const PrefixEntryFacts& entry : destinationEntries()) targets.push_back(entry.folder);
  } else {
    targets.push_back(destinationFolder);
  }
  for (FolderNode* target : targets) {
    if (isFtp(target)) {
      check.error(this, "Destination folder cannot be FTP if you are using duplicate or unzip function (folder %s)",
                  target->path());
    }
  }
  if (duplicateType == 2) {
    if (context.extractsProjectCode()) {
      check.error(this, "Filename template must not extract projectcode when Duplicate type is Project Code");
    }
    if (check.settings().itemCodeUnique) {
      check.error(this, "If you use Project Code duplicate rule, Itemcode Unique option in Options->XML must be off");
    }
  }
}

// Tests what all conversions share first and then branches by convert type. The meaning of
// filePath depends on the type: a file that must exist for some, the name of a Distiller profile
// for others, and a name judged by zipNameFault for ZIP. A new type therefore has to state which
// of these it uses.
void AConvert::check(CErrorCheck& check) {
  ActionNode::check(check);
  const CheckContext context(*this);
  const bool extractsPc = context.extractsProjectCode();
  const bool last = context.isLast(*this);
  if (isFtp(destinationFolder)) check.error(this, "Target folder can't be FTP");
  // Null for the other convert types, which is why it is tested before useBackground is read.
  const auto* createPdf = typeSettingsIf<CreatePdfSettings>();
  // The types for which filePath names a file on disk. Create PDF belongs to them only when it
  // uses a background; the watermark file is tested in its own case because it has its own
  // message.
  const bool namesFile = conversion() == ConvertType::externalProgram || conversion() == ConvertType::epsPreview ||
                         (createPdf && createPdf->useBackground);
  if (namesFile && !check.probes().exists(filePath)) {
    check.error(this, "Could not find %s - please enter a valid path to a file", filePath);
  }
  // Each case asks typeSettings only for the record that newConvertSettings gives that type.
  switch (conversion()) {
    case ConvertType::createPdf:
      // 0 is a real JPEG quality, the lowest: said, since the PDF shows it only as blocks.
      if (quality <= 0) {
        check.warning(this, false, "Convert - Create PDF JPEG quality %i gives the lowest quality, 85 is usual", quality);
      }
      break;
    case ConvertType::photoshopAction:
      // The Photoshop worker runs while the configuration holds such an action.
      if (check.settings().photoshopEnabled) *check.settings().photoshopEnabled = true;
      break;
    case ConvertType::pitstopPreflight: {
      // Falls back to an empty set of resources when the settings supply none, so the check below
      // has an object to work with either way.
      const PitstopResources resources = check.settings().pitstop ? *check.settings().pitstop : PitstopResources{};
      // Without a destination list the action's own record counts. With one, that record is left
      // alone and the entries are checked instead.
      if (!destinationListInUse()) {
        typeSettings<pitstopSettingsType>().check(check, this, QString(), resources);
        break;
      }
      // Each entry names its own profile and Action Lists.
      for (const prefixStruct& entry : *destinationPrefixes->entries()) {
        if (entry.type != prefixEntryPitStop) continue;
        // A fresh record for each entry, so that no profile is carried over from the entry before
        // it.
        pitstopSettingsType profiles;
        profiles.readProfileAttrs(entry.targetSettings);
        profiles.check(check, this, entry.prefix, resources);
      }
      break;
    }
    case ConvertType::render:
      // Applies to the combination only: separations with another output pass, and so does output
      // 0 with another engine.
      if (typeSettings<RenderSettings>().type == RenderType::separations && renderOutput() == 0) {
        check.error(this, "PDF output not supported for separations, setup new action to convert to pdf");
      }
      break;
    case ConvertType::splitPdf:
      // Only the Acrobat splitter goes on to the Distiller case, since it needs an existing
      // profile as well. The other splitters are finished here.
      if (typeSettings<SplitPdfSettings>().type != SplitType::acrobat) break;
      [[fallthrough]];
    case ConvertType::distiller: {
      // When the settings carry no profile list, every name counts as not found and is reported.
      const auto profileExists = [&check](const QString& name) {
        const auto& profiles = check.settings().distillerProfiles;
        return profiles && profiles->find(name) >= 0;
      };
      if (destinationListInUse()) {
        // With a list in use, the text of each entry is the profile name and the action's own
        // filePath is not looked at.
        for (const PrefixEntryFacts& entry : destinationEntries()) {
          if (profileExists(entry.text)) continue;
          if (entry.isDefault) {
            check.error(this, "Convert - Distiller profile %s not found, used in default prefix", entry.text);
          } else {
            check.error(this, "Convert - Distiller profile %s not found, used in prefix", entry.text, entry.prefix);
          }
        }
      } else if (!profileExists(filePath)) {
        check.error(this, "Convert - Distiller profile %s not found", filePath);
      }
      break;
    }
    case ConvertType::compareImage:
      if (!altDestinationFolder) check.error(this, "Compare folder not valid");
      // Type 0 compares bitmaps, so the template's extension pattern must end in .bmp, in upper or
      // lower case. Outside a template the pattern is empty and the error is raised.
      if (typeSettings<CompareImageSettings>().type == 0 &&
          !context.extensionPattern().endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
        check.error(this, "Filename template must be bmp if you use bmp compare");
      }
      break;
    case ConvertType::mergePdfs:
      if (typeSettings<MergePdfsSettings>().type != 0 && !extractsPc) {
        check.error(this, "Merge type requires the filename template extracts project code");
      }
      // The delay is in milliseconds: 60000 is 1 minute and 7200000 is 120 minutes, and both
      // limits are allowed. Other merge types are not tied to this range; they need the project
      // code instead.
      if (typeSettings<MergePdfsSettings>().type == 0 && (zipDelay < 60000 || zipDelay > 7200000)) {
        check.error(this, "Wait time must be between 1 minute and 120 minutes");
      }
      if (!last) check.error(this, "Convert - merge PDF must be last action on filename template");
      break;
    case ConvertType::zipFiles:
      // Marks the source folder as a side effect of the check. The mark is set here but not
      // cleared.
      if (context.source) context.source->feedsZip = true;
      if (const QString fault = zipNameFault(filePath); !fault.isEmpty()) check.error(this, "%s", fault);
      if (!last) check.error(this, "Convert - zip must be last action on filename template");
      if (context.source) {
        // Whether the action zips folders or files is passed along with the folder's settings, and
        // each conflict found becomes an error of its own.
        for (const QString& fault : zipFolderFaults(typeSettings<ZipSettings>().folders, context.source->settings)) {
          check.error(this, "%s", fault);
        }
      }
      break;
    case ConvertType::watermark:
      if (!check.probes().exists(filePath)) check.error(this, "Convert - Insert Watermark watermark file %s not found", filePath);
      break;
    case ConvertType::indesignPdf:
      // Set on the shared check object and not reset here, so a single InDesign action is enough
      // to ask for it.
      check.indesignNeeded = true;
      // Overlapping fields are accepted only when itemCode is 2; the other naming choices put a
      // page number or name into the file name.
      if (context.fieldsCanOverlap() && typeSettings<InDesignPdfSettings>().pageNames.itemCode != 2) {
        check.error(this, "Convert: make pdf from indesign document requires that filename template option fields can "
                          "overlap is off if actions is to insert pagenumber or name in filename");
      }
      // An action without a source folder reads as mirror 0 and therefore fails this test too.
      if (context.sourceMirror() != 3) {
        check.error(this, "Convert - Indesign to PDF: Folder mirror type must be Leave file and do not copy");
      }
      break;
    case ConvertType::earlierVersion:
      if (!check.settings().ghostscriptInstalled) {
        check.error(this, "Convert - Compare earlier version requires ghostscript is installed");
      }
      if (!extractsPc) check.error(this, "Convert - Compare earlier version requires that filename template extracts projectcode");
      break;
    // The other types have no tests of their own here; External program and the EPS preview had
    // their file tested before the switch.
    default:
      break;
  }
}

// Tests the folders for all import types first and then the rules of the single type. A number
// without a name in the enum gets the general tests only.
void AImport::check(CErrorCheck& check) {
  enum Type { storeLink = 2, indesignDocument = 3, activationXml = 4, activateOther = 5, importFont = 6,
              insertLanguageId = 7, activateIndesignPage = 8 };
  ActionNode::check(check);
  const CheckContext context(*this);
  const bool extractsPc = context.extractsProjectCode();
  const bool listInUse = destinationListInUse();
  // With a destination list in use a missing import folder is accepted.
  if (useAlternate && !altDestinationFolder && !listInUse) check.error(this, "Import folder not valid");
  if (altDestinationFolder && altDestinationFolder->isSourceFolder() && altDestinationFolder->settings.mirror != mirrorOff) {
    check.error(this, "If source folder is allready a source folder in Vandrel mirror must be turned on for folder");
  }
  if (isFtp(altDestinationFolder) || isFtp(destinationFolder)) {
    check.error(this, "Neither destination nor import/alternate folder can be ftp");
  }
  if (importType() == storeLink && !extractsPc) check.error(this, "Import type requires that filename template extracts projectcode");
  if (listInUse) {
    for (const PrefixEntryFacts& entry : destinationEntries()) {
      if (isFtp(entry.folder)) {
        // The path can be read without a null test, because isFtp is true only for an existing
        // folder.
        check.error(this, "Folders in prefix list cannot be ftp in import action %s is ftp", entry.folder->path());
      }
    }
  }
  // Without a destination the mirror counts as 0, so the import types that demand 3 report a
  // missing folder with the same message.
  const int destinationMirror = destinationFolder ? destinationFolder->settings.mirror : 0;
  switch (importType()) {
    case indesignDocument: {
      check.indesignNeeded = true;
      if (!extractsPc) check.error(this, "Import indesign action requires that filename template extracts project code");
      if (context.fieldsCanOverlap()) {
        check.error(this, "Import indesign action requires that filename template option fields can overlap is off");
      }
      // The opposite of the split, merge and ZIP rules: another action has to follow this one.
      if (context.isLast(*this)) check.error(this, "Import indesign action cannot be the last action in list");
      if (check.settings().itemCodeUnique) check.error(this, "Itemcode unique option in options->xml must be turned off");
      const QString& activation = check.settings().indesignActivationFolder;
      // An empty setting gets its own message, so the model is searched only when there is a name
      // to look for.
      if (activation.isEmpty()) {
        check.error(this, "Import - InDesign action requires that you choose an activation folder under options->edit");
      } else if (!isSourceFolderNamed(check.model(), activation)) {
        check.error(this, "Indesign action folder %s (options->edit) must be a source folder in Vandrel implement changes "
                          "from Quorvane", activation);
      }
      break;
    }
    case activationXml:
    case activateOther:
      if (destinationMirror != 3) check.error(this, "Destination folder must have mirror type Leave file and do not copy");
      break;
    case importFont:
      // The null test comes first, so that a missing destination gives the error instead of being
      // dereferenced.
      if (!destinationFolder || !sameFolderName(destinationFolder->path(), check.settings().indesignFontsFolder)) {
        check.error(this, "Destination folder must be Vandrel font folder");
      }
      break;
    case insertLanguageId:
      check.indesignNeeded = true;
      // Both ends must leave the file in place. Either side failing gives the same single error.
      if (context.sourceMirror() != 3 || destinationMirror != 3) {
        check.error(this, "Indesign insert language id requires that both source and target folder has mirror option Leave "
                          "file and do not copy");
      }
      break;
    case activateIndesignPage:
      // Needs both codes from the file name. Outside a template both queries answer false, so the
      // error appears there as well.
      if (!extractsPc || !context.extractsItemCode()) {
        check.error(this, "Filename template must extract both project code and item code");
      }
      break;
    default:
      break;
  }
}

}  // namespace actions
