// The toolkit's classes keep their platform-free state in a private member that only
// tk::PrivateAccess reaches (toolkit/core/private.h); declared here so that each public class can
// befriend it.
#pragma once

namespace tk {
struct PrivateAccess;
}  // namespace tk
