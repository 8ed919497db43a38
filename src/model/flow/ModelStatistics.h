// The flow model as the statistics see it: hot folders numbered from 1 by
// their place in the folder list, template nodes and actions from 0 by their
// place under their parent.
#pragma once

#include "model/flow/Statistics.h"

class FlowModel;
class FolderNode;

class ModelStatistics : public StatisticsTree {
 public:
  explicit ModelStatistics(FlowModel& model) : model_(model) {}

  int folderCount() const override;
  bool folderInUse(int folderNumber) const override;
  statsType& folderStats(int folderNumber) override;
  int templateCount(int folderNumber) const override;
  int actionCount(int folderNumber, int templateNumber) const override;
  statsType& actionStats(int folderNumber, int templateNumber, int actionNumber) override;
  void forEachAction(
      const std::function<void(int folderNumber, int templateNumber, int actionNumber, statsType&)>& visit) override;

 private:
  FolderNode& folder(int folderNumber) const;

  FlowModel& model_;
};
