/*
 * Moves or copies a file to folders, optionally with e-mail, metadata upload, renaming and a wait
 * for a status. Reading converts the forms found in older files, so writing deals only with the
 * current one. linkKind() then resolves the status id to an index in the model. doAction() does no
 * moving itself: it gathers the options and callbacks that apply and passes them to
 * moveCopyFolderAction().
 */
#include "actions/AMoveCopyFolder.h"

#include "actions/ActionFactory.h"
#include "actions/MoveCopyFolder.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "actions/rename/RenameRules.h"
#include "app/cipher/PasswordCipher.h"
#include "engine/quorvane/QueuedPackages.h"
#include "model/flow/ActionEnvironment.h"
#include "model/flow/ModelLookups.h"
#include "model/settings/MailSettings.h"
#include "model/settings/ModelServices.h"
#include "model/xml/CSave.h"

#include <QStringList>

namespace actions {
namespace {

// The e-mail settings' attributes in the order they are written.
const QStringList& emailNames() {
  // One list serves both directions: a name missing here is neither picked up by the reader nor
  // written.
  static const QStringList names{
      QStringLiteral("enableemail"),        QStringLiteral("emailserver"),
      QStringLiteral("emailusername"),      QStringLiteral("emailpasswordc2"),
      QStringLiteral("emailport"),          QStringLiteral("emailssl"),
      QStringLiteral("enableemailcollectfiles"), QStringLiteral("emailcollectfiles"),
      QStringLiteral("emailcollectwait"),   QStringLiteral("emailto"),
      QStringLiteral("emailfrom"),          QStringLiteral("emailsubject"),
      QStringLiteral("emailattach"),        QStringLiteral("emailtext"),
      // read only: the clear password of older files, and the mail template
      QStringLiteral("emailpassword"),      QStringLiteral("emailtemplate")};
  return names;
}

// Returns the first match or null. The pointer refers into `list`, so it must not be used after
// the list changes.
const KeptAttribute* findAttribute(const KeptAttributes& list, const QString& name) {
  for (const auto& a : list) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Older files hold the e-mail password in clear; it is kept only in its
// stored form from now on.
void storeClearPassword(KeptAttributes& email) {
  const auto clear = std::find_if(email.begin(), email.end(),
                                  [](const KeptAttribute& a) { return a.name == QLatin1String("emailpassword"); });
  if (clear == email.end()) return;
  // When both forms are present the stored one wins and the clear one is erased. Otherwise the
  // clear entry is overwritten in place, so either way no `emailpassword` entry is left to write.
  const bool hasStored = findAttribute(email, QStringLiteral("emailpasswordc2")) != nullptr;
  if (hasStored) {
    email.erase(clear);
  } else {
    *clear = {QStringLiteral("emailpasswordc2"), encodePassword(clear->value)};
  }
}

}  // namespace

AMoveCopyFolder::AMoveCopyFolder(bool copyFlag, bool waitForStatusVariant)
    : ActionNode(kindInfo(actionMoveCopyFolder), copyFlag) {
  waitForStatus = waitForStatusVariant;
}

// The two constructor flags make four commands: a waiting copy is 32787, a plain move 32792.
int AMoveCopyFolder::getCommandId() const {
  if (waitForStatus) return isCopy ? 32787 : 32786;
  return isCopy ? 32793 : 32792;
}

void AMoveCopyFolder::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  // The attribute's presence, not its value, makes this the waiting variant; the writer in turn
  // stores it only for that variant.
  if (const auto v = a.take(QStringLiteral("waitstatusid"))) {
    waitForStatus = true;
    waitStatusId = leadingNumber(*v);
  }
  // -1 means there is no status to wait for, -2 an id not looked up yet; linkKind() replaces
  // either one.
  waitStatusIndex = waitStatusId == -1 ? -1 : -2;
  waitActivate = a.number(QStringLiteral("waitactivate"));
  // Without a separate `processactivated`, an old `waitactivate` of 1 becomes true and 2 becomes
  // false, with `waitActivate` set to 1 in both cases. An old 0 changes nothing.
  if (a.has(QStringLiteral("processactivated"))) {
    processActivated = a.isOne(QStringLiteral("processactivated"));
  } else if (waitActivate != 0) {
    // Older files kept both settings in one number.
    processActivated = waitActivate == 1;
    waitActivate = 1;
  }
  if (const auto v = a.take(QStringLiteral("activatestatusid"))) activateStatusId = leadingNumber(*v);
  if (const auto v = a.take(QStringLiteral("waitactivateselect"))) waitActivateSelect = leadingNumber(*v);
  email = a.takeWhere([](const QString& name) { return emailNames().contains(name); });
  storeClearPassword(email);
}

unsigned AMoveCopyFolder::writeAttributes(CSave& out) const {
  addIntAttribute(out, "move", isCopy ? 0 : 1);
  if (waitForStatus) {
    addIntAttribute(out, "waitstatusid", waitStatusId);
    addIntAttribute(out, "waitactivate", waitActivate);
    addIntAttribute(out, "processactivated", processActivated ? 1 : 0);
    addIntAttribute(out, "activatestatusid", activateStatusId);
    addIntAttribute(out, "waitactivateselect", waitActivateSelect);
  }
  const auto* enabled = findAttribute(email, QStringLiteral("enableemail"));
  // With e-mail off none of its settings are written, so they don't survive a save and reload.
  if (enabled && enabled->value == QLatin1String("1")) {
    for (const QString& name : emailNames()) {
      if (const auto* a = findAttribute(email, name)) out.addAttribute(a->name, a->value);
    }
  }
  return 0;
}

void AMoveCopyFolder::linkKind(FlowModel& model) { waitStatusIndex = findStatusCodeIndex(model, waitStatusId); }

bool AMoveCopyFolder::doAction(File& file, ActionEnvironment& environment) {
  MoveCopyFolderSettings settings;
  // `mail` and `poster` are locals that `settings` refers to by pointer and by reference. They
  // have to outlive the moveCopyFolderAction() call, and the callbacks must not be kept after it
  // returns.
  const emailSendStruct mail = emailSendStruct::of(email);
  if (mail.enable) settings.email = &mail;
  const QuorvanePoster poster(*this);
  settings.postPending = [&poster](File& pending) { return poster.postBuffer(pending, postWaitActivate, false); };
  // The optional callbacks are set only when their feature is in use: mode 0 assigns neither
  // metadata callback, and an action without rename rules assigns no `rename`.
  if (metadataMode != 0) {
    settings.requestMetaData = [&poster](File& fetched) { poster.requestMetaData(fetched); };
    settings.uploadMetaData = [&poster](File& posted) { return poster.uploadMetaData(posted, 0); };
  }
  if (hasRenameRules()) {
    settings.rename = [this](QString& name, File& renamed, FolderNode** target) {
      return renameFile(*this, name, renamed, target);
    };
  }
  settings.statusWaitId = statusWaitId;
  settings.pdfFonts = environment.services.flowModel.pdfFonts;
  return moveCopyFolderAction(*this, settings, file);
}

// Tests `statusWaitId`, a different field from the `waitStatusId` of the waiting variant, and only
// counts while `enableStatusWait` is on.
bool AMoveCopyFolder::waitsForInternalStatus(int statusId) const {
  return enableStatusWait && statusWaitId == statusId;
}

}  // namespace actions
