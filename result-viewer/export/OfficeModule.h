#pragma once

#include "OfficeLink.h"

#include <memory>

namespace tabrix {

// A new link from the office module, which is loaded on the first call (from
// the program's folder, else the build's) and kept; nullptr when the module
// or the office's runtime it needs cannot be loaded.
std::shared_ptr<OfficeLink> CreateOfficeLink();

// Whether the office module (and the office's runtime it needs) loads here.
bool OfficeModuleLoads();

} // namespace tabrix
