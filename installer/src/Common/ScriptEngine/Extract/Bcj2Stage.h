// BCJ2: rebuilds x86 code from four streams (main bytes, CALL targets, JUMP
// targets, range-coded flags), each fed by its own stage, in bounded pieces.
#pragma once

#include <cstdint>
#include <memory>

#include "Stage.h"

namespace klp::extract {

// `inputs` in the decoder's order: main, call, jump, range coder.
std::unique_ptr<Stage> MakeBcj2Stage(Stage* const inputs[4], uint64_t unpackSize);

}  // namespace klp::extract
