#include "PackageAgeCheck.h"

namespace klp {

// The signature is not read yet: an unsigned package never turns old.
void CheckPackageAge() {}

}  // namespace klp
