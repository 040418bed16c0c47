// The supplies host setting.
#include "Apps/QRNTPA/testpage/SuppliesHost.h"

std::u16string SuppliesHost() { return ReadWebHosts().supplies; }
