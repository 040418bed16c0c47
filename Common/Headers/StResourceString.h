// One language text by number, loaded when it is built: the language pack is
// opened and freed again for each text, so a change of language shows with
// the next text. A missing pack or string gives the empty text.
#pragma once

#include "Platform/base/WinTypes.h"

class StResourceString {
public:
    static constexpr int kCapacity = 1024;  // texts are cut to 1,023 characters

    explicit StResourceString(UINT id);
    virtual ~StResourceString() = default;

    const WCHAR* Text() const { return m_text; }
    operator const WCHAR*() const { return m_text; }

private:
    WCHAR m_text[kCapacity] = {};
};
