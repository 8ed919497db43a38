// The body of the Compare image convert type (ConvertTypes.h): the arriving
// image against the file of the same name in the action's other folder, by
// pixels (CBmpFile) or with the ImageCompare component; the result decides
// what is delivered.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/ExternalProgram.h"
#include "convert/StandinEngines.h"
#include "convert/types/CBmpFile.h"
#include "convert/types/RenderImage.h"
#include "engine/copy/CopyEngine.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"
#include "standins/ImageCompare.h"
#include "standins/StandinFaults.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// The value decides two things at the end of compareImage: whether both images are delivered, and
// what becomes of the matching file. With never it is removed undelivered, with always it is
// delivered, with onlyIfDifferent it is delivered or removed by the result, and with
// neverKeepOther it stays where it is.
enum CopyType : int { never = 0, onlyIfDifferent = 1, always = 2, neverKeepOther = 3 };
// Used by the pixel comparison only; the component takes its limits from the action's settings.
constexpr int maxPixelDifference = 6;

// Compares with the component; true when the images differ (the markup is
// then in the destination folder).
bool compareWithComponent(ConvertJob& job, const QString& match) {
  using platform::standin::ImageCompare;
  const auto& settings = job.action.typeSettings<actions::CompareImageSettings>();
  auto& engine = static_cast<ImageCompareEngine&>(job.engines.get(EngineSlot::imageCompare, "Could not init ImageCompare.dll"));
  ImageCompare& component = engine.component();
  try {
    component.setOption(ImageCompare::percent, std::uint32_t(settings.percent));
    component.setOption(ImageCompare::area, std::uint32_t(settings.area));
    component.setOption(ImageCompare::threshold, std::uint32_t(settings.threshold));
    component.setOption(ImageCompare::markupMode, std::uint32_t(settings.markupMode));
    component.setOption(ImageCompare::markupColour, settings.markupMode != 0 ? 0xFFFFFFFFu : 0x00FF00FFu);
    component.setOption(ImageCompare::opacity, std::uint32_t(settings.opacity));
    if (component.load(job.file.tempName, match) != 0) {
      throwFail("ImageCompare could not load bmps %s and %s", match, job.file.tempName);
    }
    component.compare();
    // Only -1 counts as different. Any other result returns before the markup is saved, so equal
    // images leave no jpg behind.
    if (component.result() != -1) return false;
    const QString name = job.file.name;
    // Cut at the last dot: "page.v2.tif" gives "page.v2.jpg", and a name without a dot, "page",
    // gives "page.jpg".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString markup = platform::joinPath(destinationFolderPath(job),
                                              (dot < 0 ? name + u'.' : name.left(dot + 1)) + QStringLiteral("jpg"));
    if (component.saveMarkup(markup) != 0) throwFail("Image compare could not save jpg %s", markup);
    return true;
  } catch (const platform::standin::AutomationError& e) {
    // Turned into the kind of exception that compareImage holds back, so a failing component still
    // reaches the engine drop and the delivery step there.
    const QString description = QString::fromStdString(e.what());
    debugLog("CConvert::comparepdf COMcrash %lu %s error %s %s %s", 0ul, description, QStringLiteral("ImageCompare"),
             QString());
    throwFail("Error in imagecompare, %s %s %s", description, QStringLiteral("ImageCompare"), QString());
  }
}

}  // namespace

// Runs in a fixed order: find the match, compare, drop the component, deliver, remove the match,
// and only then report a failed comparison. A missing match ends the job before any of this, with
// both files untouched.
void compareImage(ConvertJob& job) {
  File& file = job.file;
  actions::AConvert& action = job.action;
  const auto& settings = action.typeSettings<actions::CompareImageSettings>();
  debugLog("AConvert::comparePDF %s%s %x", file.folder, file.name, traceAddress(&file));
  const FolderNode* other = action.altDestinationFolder;
  const QString match = platform::joinPath(other ? other->path() : QString(), file.name);
  if (!other || !QFileInfo::exists(match)) throwW("Matching file not found (%s)", match);
  job.engines.initEngines(action);
  bool different = false;
  // Keeps a failed comparison until the files are dealt with. After a failure `different` is still
  // false, so always delivers both images while onlyIfDifferent delivers neither.
  std::exception_ptr heldBack;
  try {
    // Type 0 compares pixels and type 1 uses the component. Any other type compares nothing and
    // counts as not different.
    if (settings.type == 0) {
      CBmpFile bmp;
      // A return of 0 means the comparison did not finish, not that the images are equal; whether
      // they differ is told by errorKind() afterwards.
      if (bmp.compare(file.tempName, match, maxPixelDifference) == 0) {
        throwFail("BMPcompare error comparison could not be finished : %s", bmp.message());
      }
      writelog("compare (org %s: match : %s): %s", file.name, match, bmp.message());
      different = bmp.errorKind() != 0;
    } else if (settings.type == 1) {
      different = compareWithComponent(job, match);
    }
  } catch (const CWException&) {
    heldBack = std::current_exception();
  }
  // Every comparison starts with a fresh component.
  job.engines.drop(EngineSlot::imageCompare);
  const int copyType = settings.copyType;
  if (copyType == always || (copyType == onlyIfDifferent && different)) {
    // The two images share one name, so each gets its own word before the extension; otherwise
    // they would meet at the same path in the destination folder.
    const QString original = render::insertBeforeExtension(file.name, QStringLiteral("original"));
    if (action.copies()) {
      const FolderNode* destination = action.destinationFolder;
      // The false is the move flag: a copying action leaves the file in work where it is.
      copyengine::copyFile2(file.tempName, platform::joinPath(destinationFolderPath(job), original),
                            {action.overwriteRule, action.versionSuffix}, false,
                            destination && destination->settings.writethrough);
    } else {
      moveToDestination(job, file.tempName, original);
    }
    // The match is moved even when the action copies, so it leaves the other folder in both cases.
    moveToDestination(job, match, render::insertBeforeExtension(file.name, QStringLiteral("compare")));
  }
  // With onlyIfDifferent and a difference, the move above has already taken the match; the remove
  // then finds nothing and its result is ignored.
  if (copyType == never || copyType == onlyIfDifferent) QFile::remove(match);
  // Last, so that a failed comparison does not stop the delivery. An exception from the delivery
  // itself leaves earlier and replaces this one.
  if (heldBack) std::rethrow_exception(heldBack);
}
