// The elements of Quorvane documents that change files in work, waiting files
// and the receipts list: `packages`, `PACKAGE`, `PACKAGERECEIPT`,
// `replacement` and `item_property`. Used by QuorvaneDocuments.
#pragma once

#include <QString>

#include <mutex>

class File;
class FlowModel;
class QuorvaneDocuments;
struct QuorvaneElement;
class packageReceiptsType;
class waitFilesType;

namespace quorvanepackages {

// Notes a received package id in `receipts`; true when it was received before.
bool receiptKnown(packageReceiptsType& receipts, const QString& packageId);
void package(QuorvaneDocuments& documents, const QuorvaneElement& element);
void packageReceipt(QuorvaneDocuments& documents, const QuorvaneElement& element);
void replacement(QuorvaneDocuments& documents, const QuorvaneElement& element);
void itemProperty(const QuorvaneElement& element, File* metaFile);
// After a new project list: files in work and waiting files take the new
// project records (by project code).
void repointProjects(FlowModel& model, waitFilesType& waiting);

}  // namespace quorvanepackages
