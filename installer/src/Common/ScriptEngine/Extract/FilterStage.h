// One-input filters applied as the bytes stream through: the branch
// converters of Bra.h (x86 BCJ, ARM, ARMT, ARM64, PPC, SPARC, IA64, RISC-V)
// and Delta.
#pragma once

#include <cstdint>
#include <memory>

#include "Stage.h"

namespace klp::extract {

// kErrorUnsupported for a method that is not such a filter or for properties
// the SDK's decoder also refuses.
int MakeFilterStage(Stage& input, uint32_t methodId, const uint8_t* props, size_t propsSize,
                    uint64_t unpackSize, std::unique_ptr<Stage>* stage);

}  // namespace klp::extract
