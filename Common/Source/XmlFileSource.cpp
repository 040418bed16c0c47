// A configuration file's address.
#include "Common/Headers/XmlFileSource.h"

#include "Common/Headers/wc2string.h"
#include "Platform/base/WideString.h"

// A null path becomes an empty string; otherwise the text is copied up to its terminator.
XmlFileSource::XmlFileSource(const WCHAR* path) : m_path(path ? std::u16string(path, WideLength(path)) : u"") {}

std::string XmlFileSource::GetPath() const {
    std::string narrow;
    wc2string(narrow, m_path.c_str());
    return narrow;
}
