#include "ScriptTypes.h"

namespace klp {

void OpenScriptTypes(lua_State*) {}

}  // namespace klp
