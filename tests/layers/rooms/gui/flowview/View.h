// The flow view including the monitor list beside it: rooms of one rank in
// gui stand apart, so the layering check must refuse it.
#pragma once

#include "gui/monitor/List.h"
