// The higher part of the model that tests/layers/upward-model/model/flow/Node.h reaches for.
#pragma once
