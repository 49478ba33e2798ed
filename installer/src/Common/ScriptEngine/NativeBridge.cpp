#include "NativeBridge.h"

namespace klp {

void OpenNativeBridge(lua_State*) {}

}  // namespace klp
