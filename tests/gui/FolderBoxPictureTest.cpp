// The badges of folder and Quorvane boxes as the real window draws them on
// the demo flow: each condition gives its badge in the rules' answer and
// every opaque pixel of that badge, at its place, in the box's picture.
#include "ActionSheetWindow.h"

#include "actions/AMoveCopyFolder.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "controls/DiagramItems.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/settings/RootSettings.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace folderboxpicture {

// How many opaque pixels of `image`, drawn into `place` of a box picture,
// the picture shows; -1 when one of them is missing.
int badgePixelsShown(const QImage& picture, const QImage& image, const QRect& place) {
  // The badge is drawn alone first, to learn which of its pixels are opaque once it is scaled to
  // its place. The canvas is 64 by 48, so a badge at (40, 24) just fits: it ends at column 63 and
  // row 47.
  QImage alone(64, 48, QImage::Format_ARGB32_Premultiplied);
  alone.fill(Qt::transparent);
  {
    QPainter p(&alone);
    // The comparison below is exact, so the scaling here has to give the same pixel values as the
    // drawing of the box's picture.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(place), image);
  }
  int shown = 0;
  // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. A
  // place at (8, 24) covers rows 24 to 47 and columns 8 to 31.
  for (int y = place.top(); y <= place.bottom(); ++y) {
    for (int x = place.left(); x <= place.right(); ++x) {
      // A partly transparent pixel is blended with whatever lies beneath it, so its final colour
      // depends on the box. Only fully opaque ones can be compared.
      if (qAlpha(alone.pixel(x, y)) != 255) continue;
      if (picture.pixel(x, y) != alone.pixel(x, y)) return -1;
      ++shown;
    }
  }
  return shown;
}

// Adds the demo flow's source folder, its move action and the root settings to the opened window.
// These are pointers into the running program, not copies, so a change made through them shows
// after the next Refresh.
struct Window : actionsheetwindow::Opened {
  FolderNode* in = nullptr;
  actions::AMoveCopyFolder* move = nullptr;
  RootSettings* settings = nullptr;

  Window() {
    // Without a template the pointers stay null and ready() is false, which is why a test must
    // assert ready() before it uses them.
    if (!fileTemplate) return;
    in = static_cast<FolderNode*>(fileTemplate->parent);
    // The cast gives null when the template's first action is of another kind; ready() then
    // reports it.
    move = dynamic_cast<actions::AMoveCopyFolder*>(fileTemplate->actions().front());
    settings = driver->backend().rootSettings();
  }
  bool ready() const { return in && out && move && settings; }
  // The badge is in the rules' answer for the box of `folder` (or of the
  // Quorvane action's own box, made anew by each Refresh) and drawn into its picture.
  void expectDrawn(const FolderNode* folder, const gui::BoxBadge& badge, const char* name,
                   const ActionNodeBase* quorvaneAction = nullptr) {
    // The settings were changed directly in the model, so the diagram has to be rebuilt before its
    // pictures can show them. Nodes and boxes are looked up after this call, not before.
    view->Refresh(gui::CFlowView::clearOrdinary);
    const FolderNode* node = quorvaneAction ? view->quorvaneBoxOf(quorvaneAction) : folder;
    ASSERT_NE(node, nullptr) << name;
    const std::vector<gui::BoxBadge> badges =
        gui::folderBoxLook(*node, quorvaneAction != nullptr, {model, settings, quorvaneAction}).badges;
    // Checks the rules first and then carries on to the picture, so a failure tells whether the
    // rule or the drawing is at fault.
    EXPECT_NE(std::find(badges.begin(), badges.end(), badge), badges.end()) << name;
    const controls::DiagramBox* box = view->boxOf(node);
    ASSERT_NE(box, nullptr) << name;
    // A place has 24 * 24 = 576 pixels. Asking for more than 100 rejects the -1 of a covered badge
    // and also an image with hardly any opaque pixel, which would otherwise match trivially.
    EXPECT_GT(badgePixelsShown(box->picture(), view->images().image(badge.image), badge.place), 100) << name;
  }
};

gui::BoxBadge badgeAt(int image, int x, int y) { return {image, QRect(x, y, 24, 24)}; }

TEST(FolderBoxPicture, EachConditionDrawsItsBadgeIntoTheBox) {
  Window w;
  ASSERT_TRUE(w.ready());
  struct Case {
    const char* name;
    std::function<void(Window&)> set;
    gui::BoxBadge badge;
  };
  const Case cases[] = {
      {"fail folder", [](Window& window) { window.fileTemplate->failfolder = window.out->path(); }, badgeAt(13, 20, 12)},
      {"InDesign fonts", [](Window& window) { window.settings->indesignfonts = window.in->path(); }, badgeAt(14, 20, 12)},
      {"InDesign activation", [](Window& window) { window.settings->indesignactivation = window.in->path(); }, badgeAt(15, 20, 12)},
      {"Vandrel's age limit", [](Window& window) { window.in->settings.vandrelmaxage = 2; }, badgeAt(18, 8, 24)},
      {"size limit", [](Window& window) { window.in->settings.maxsize = 2000; }, badgeAt(17, 8, 24)},
      {"alert", [](Window& window) { window.in->alerts[1].options |= folderAlertStruct::optionEnabled; }, badgeAt(23, 20, 20)},
      {"waits for a status", [](Window& window) { window.move->waitForStatus = true; }, badgeAt(8, 40, 24)},
      {"recursive network folder", [](Window& window) { window.in->settings.remote = window.in->settings.recursive = true; },
       badgeAt(gui::DiagramImages::recursiveFolder, 0, 0)},
      {"mirror", [](Window& window) { window.in->settings.mirror = mirrorNormal; }, badgeAt(9, 40, 24)},
      {"synchronises", [](Window& window) { window.in->synchronizeFolders.push_back(window.out); }, badgeAt(24, 0, 0)},
      {"monitored", [](Window& window) { window.out->settings.monitortarget = true; }, badgeAt(26, 40, 24)},
      {"resets status codes", [](Window& window) { window.in->settings.resetstoredstatuscodes = true; }, badgeAt(16, 0, 24)},
      {"sends e-mail",
       [](Window& window) { window.move->email = {{QStringLiteral("enableemail"), QStringLiteral("1")}}; }, badgeAt(19, 8, 24)},
      {"uploads metadata", [](Window& window) { window.move->metadataMode = 1; }, badgeAt(21, 8, 8)},
      {"fetches mail", [](Window& window) { window.in->keptAttributes.push_back({QStringLiteral("emailget"), {}}); },
       badgeAt(19, 8, 24)},
      {"activation files", [](Window& window) { window.in->settings.enableactivation = true; }, badgeAt(19, 8, 10)},
  };
  // Copies taken before the loop: the cases work on a single window, so each change has to be
  // undone from these.
  const FolderSettings inSettings = w.in->settings, outSettings = w.out->settings;
  const auto inAlerts = w.in->alerts;
  const KeptAttributes inKept = w.in->keptAttributes, moveMail = w.move->email;
  const QString failFolder = w.fileTemplate->failfolder;
  for (const Case& c : cases) {
    c.set(w);
    // The fail folder and monitor cases put their badge on the target folder; the others mark the
    // source folder.
    w.expectDrawn(c.badge.image == 13 || c.badge.image == 26 ? w.out : w.in, c.badge, c.name);
    // Without the restoring a case could pass on its predecessor's badge: sending and fetching
    // mail both give image 19 at (8, 24). A new case that changes another field needs its reset
    // added here.
    w.in->settings = inSettings;
    w.out->settings = outSettings;
    w.in->alerts = inAlerts;
    w.in->keptAttributes = inKept;
    w.in->synchronizeFolders.clear();
    w.move->email = moveMail;
    w.move->waitForStatus = false;
    w.move->metadataMode = 0;
    w.fileTemplate->failfolder = failFolder;
    w.settings->indesignfonts.clear();
    w.settings->indesignactivation.clear();
  }

  // The Quorvane boxes: an upload of another type than 2, an XML action
  // that stores the item code and uploads no XML.
  auto& upload = static_cast<actions::AMoveCopyQuorvane&>(
      addFlowNode(*w.fileTemplate, std::make_unique<actions::AMoveCopyQuorvane>()));
  // The two Quorvane actions are added after the loop, so the cases above see the template with
  // the demo's own actions only.
  upload.uploadType = 1;
  auto& xml = static_cast<actions::AXMLQuorvane&>(addFlowNode(*w.fileTemplate, std::make_unique<actions::AXMLQuorvane>()));
  xml.options[actions::AXMLQuorvane::storeItemCode] = xml.options[actions::AXMLQuorvane::noXmlUpload] = true;
  // No folder is passed because the box is found through the action; each of the two actions is
  // looked up for its own box.
  w.expectDrawn(nullptr, badgeAt(20, 8, 24), "upload type", &upload);
  w.expectDrawn(nullptr, badgeAt(22, 8, 8), "XML options", &xml);
}

TEST(FolderBoxPicture, ALaterBadgeOnTheSamePlaceCoversAnEarlierOne) {
  Window w;
  ASSERT_TRUE(w.ready());
  // Mirror (9) and monitor (26) share a place; the monitor comes later.
  w.in->settings.mirror = mirrorNormal;
  // Both badges are in the rules' answer, but badgePixelsShown returns -1 if a single opaque pixel
  // of 26 is hidden, so this fails when the mirror is drawn last.
  w.in->settings.monitor = true;
  w.expectDrawn(w.in, badgeAt(26, 40, 24), "the later badge");
}

TEST(FolderBoxPicture, WritesThePictureOfAFlowWithBadges) {
  Window w;
  ASSERT_TRUE(w.ready());
  w.in->settings.maxage = 3;
  w.in->settings.monitor = true;
  w.in->alerts[0].options |= folderAlertStruct::optionEnabled;
  w.in->settings.resetstoredstatuscodes = true;
  w.move->waitForStatus = true;
  w.fileTemplate->failfolder = w.out->path();
  w.out->settings.mirror = mirrorNormal;
  // Badge 18 covers columns 8 to 31 and rows 24 to 47, the fail folder's badge 13 columns 20 to 43
  // and rows 12 to 35. They overlap in columns 20 to 31 and rows 24 to 35.
  w.out->settings.vandrelmaxage = 5;
  w.out->synchronizeFolders.push_back(w.in);
  auto& upload = static_cast<actions::AMoveCopyQuorvane&>(
      addFlowNode(*w.fileTemplate, std::make_unique<actions::AMoveCopyQuorvane>()));
  upload.uploadType = 0;
  // The shot must show the changes above, so the diagram is rebuilt before it is taken.
  w.view->Refresh(gui::CFlowView::clearOrdinary);
  w.driver->play(QStringLiteral("shot diagram-badges"));
  // Vandrel's age limit comes after the fail folder badge it partly covers.
  w.expectDrawn(w.out, badgeAt(18, 8, 24), "Vandrel's age limit");
  w.expectDrawn(nullptr, badgeAt(20, 8, 24), "upload type", &upload);
}

}  // namespace folderboxpicture
