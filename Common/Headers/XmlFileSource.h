// A configuration file's address for the XML reader: an owned copy of the
// file's wide Windows path.
#pragma once

#include <string>

#include "Platform/base/WinTypes.h"

class XmlFileSource {
public:
    // Copies the null-terminated path; a null path is the empty path, which
    // names no file.
    explicit XmlFileSource(const WCHAR* path);

    // The path as the reader is given it.
    const WCHAR* GetWidePath() const { return m_path.c_str(); }
    // The path as narrow text; throws Tessary::TSException when it holds a
    // character the default locale cannot narrow.
    std::string GetPath() const;

private:
    std::u16string m_path;
};
