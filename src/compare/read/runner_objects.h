// The kernel runner's objects (src/kernel_runner/), compiled with ccbench-compare and embedded in
// it as bytes by cmake/EmbedObjects.cmake, so that making a runner needs no file of the build tree.
#pragma once

#include <cstddef>

extern const unsigned char runner_copy_entry_object[];
extern const std::size_t runner_copy_entry_object_size;
extern const unsigned char runner_driver_object[];
extern const std::size_t runner_driver_object_size;
