// A lower layer that includes a higher one: the layering check must refuse it.
#pragma once

#include "model/Higher.h"
