// Every action kind, for the few places that deal with all of them (the
// factory, the kinds' texts and checks). Code that uses one kind includes
// that kind's header only.
#pragma once

#include "actions/ACreo.h"
#include "actions/AConvert.h"
#include "actions/AMoveCopyFolder.h"
#include "actions/distribute/APrefix.h"
#include "actions/import/AImport.h"
#include "actions/korvenda/AKorvendaPublish.h"
#include "actions/quorvane/AAddProject.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "actions/split/ASplit.h"
