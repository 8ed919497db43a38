// The higher layer that tests/layers/upward/app/Lower.h reaches for.
#pragma once
