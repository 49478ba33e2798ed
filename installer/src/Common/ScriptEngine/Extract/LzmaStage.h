// LZMA and LZMA2 decoding into a ring-buffer dictionary: memory is the
// dictionary size (or the coder's output size, when smaller), never the
// output as a whole.
#pragma once

#include <cstdint>
#include <memory>

#include "Stage.h"

namespace klp::extract {

// Both return kOk and the stage in `*stage`, or the status the SDK gives for
// the coder properties (kErrorUnsupported, kErrorData) or kErrorMem.
int MakeLzmaStage(Stage& input, const uint8_t* props, size_t propsSize, uint64_t unpackSize,
                  std::unique_ptr<Stage>* stage);
int MakeLzma2Stage(Stage& input, const uint8_t* props, size_t propsSize, uint64_t unpackSize,
                   std::unique_ptr<Stage>* stage);

}  // namespace klp::extract
