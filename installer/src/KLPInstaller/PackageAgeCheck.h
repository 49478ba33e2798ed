// Switches to the old product icon when the installer's own signature is at
// least global_old_icon_day days old.
#pragma once

namespace klp {

void CheckPackageAge();

}  // namespace klp
