/*
 * Hands out one process-wide recursive lock and clears the documents' awaited package id once a
 * receipt element names it.
 */
#include "model/QuorvanePackageElements.h"

#include "app/Logs.h"
#include "model/QuorvaneDocuments.h"

namespace quorvanepackages {

// The returned lock already owns the mutex; the caller holds it while it keeps the object.
std::unique_lock<std::recursive_mutex> lockFiles() {
  static std::recursive_mutex pending;
  return std::unique_lock(pending);
}

bool receiptKnown(const QString&) { return false; }

void package(QuorvaneDocuments&, const QuorvaneElement&) {}

void packageReceipt(QuorvaneDocuments& documents, const QuorvaneElement& element) {
  const QString id = element.attribute(QStringLiteral("packageid")).value_or(QString());
  // An element without an id must not match an empty awaited id.
  if (!id.isEmpty() && id.compare(documents.awaitedPackageId(), Qt::CaseInsensitive) == 0) {
    documents.setAwaitedPackageId(QString());
  }
}

void replacement(const QuorvaneElement&) { debugLog("No wait file to insert replacenment into"); }

void itemProperty(const QuorvaneElement&, File*) {}

void repointProjects(FlowModel&) {}

}  // namespace quorvanepackages
