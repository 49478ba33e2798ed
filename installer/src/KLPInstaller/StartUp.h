// What the installer's start does in its own way (HostStart.h): its scripts
// come from its own resources, its file stays held, the package age is
// checked before the events, and the five install events run silently or
// from the install wizard.
#pragma once

#include "HostStart.h"

namespace klp {

extern const HostConfig kInstallerHost;

}  // namespace klp
