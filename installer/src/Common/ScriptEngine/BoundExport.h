// The script function that DllManager's Get hands out for one export.
#pragma once

struct lua_State;

namespace klp {

// Pushes a bound function for `address` with its result type and
// caller-cleans flag taken from the stack indices given (0: none).
void PushBoundExport(lua_State* L, void* address, int resultTypeIndex, int callerCleansIndex);

}  // namespace klp
