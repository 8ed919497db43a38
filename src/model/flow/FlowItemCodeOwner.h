// The flow model's side of its item-code and status-code lists: their
// project look-ups go to the model's projects, and a status an item gets
// releases the model's files in work that wait for it.
#pragma once

#include "model/files/StoredItemCodes.h"

class FlowModel;

class FlowItemCodeOwner final : public ItemCodeListOwner {
 public:
  explicit FlowItemCodeOwner(FlowModel& model) : model_(model) {}

  int projectIdOfCode(const QString& projectCode) override;
  QString projectCodeOfId(int projectId) override;
  bool hasProjectId(int projectId) override;
  int noProjectId() const override;
  void takeProjectOfCode(File& file) override;
  void takeNoProject(File& file) override;
  void releaseStatusWaiters(const QString& itemCode, const QString& projectCode, int statusId) override;

 private:
  FlowModel& model_;
};
