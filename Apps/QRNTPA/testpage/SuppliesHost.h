// The host name of the supplies web site as the test page prints it: the
// installation's SUPPLIES_HOST setting, read and checked as the driver's
// status page and the order dialog read it (Common/Headers/WebAddresses.h),
// or the product's supplies site when it is missing or malformed.
#pragma once

#include <string>

#include "Common/Headers/WebAddresses.h"

std::u16string SuppliesHost();
