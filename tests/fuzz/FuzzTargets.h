// The fuzz targets linked into the replay program, each entry point under a
// name of its own (the build renames every target's LLVMFuzzerTestOneInput).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct FuzzTarget {
  const char* name;
  int (*entry)(const std::uint8_t* data, std::size_t size);
};

// Every target, written by the build from the files in targets/.
std::span<const FuzzTarget> fuzzTargets();
