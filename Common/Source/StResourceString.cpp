// A language text by number.
#include "Common/Headers/StResourceString.h"

#include "Common/Headers/ResourceDLL.h"

StResourceString::StResourceString(UINT id) {
    ResourceDLL pack;
    if (pack.Load()) pack.LoadString(id, m_text, kCapacity);
}
