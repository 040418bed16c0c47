// The framework's wide string: a value that converts to LPCWSTR where the
// window calls want one, formatted with the typed formatter of Platform/base.
#pragma once

#include <string>
#include <string_view>

#include "Platform/base/Format.h"
#include "Platform/base/WinTypes.h"

class CString {
public:
    CString() = default;
    CString(LPCWSTR text) : m_text(text ? text : u"") {}
    CString(std::u16string_view text) : m_text(text) {}
    CString(std::u16string text) : m_text(std::move(text)) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    WCHAR GetAt(int index) const { return m_text.at(static_cast<size_t>(index)); }
    WCHAR operator[](int index) const { return GetAt(index); }
    operator LPCWSTR() const { return m_text.c_str(); }
    const std::u16string& Str() const { return m_text; }

    CString& operator+=(std::u16string_view more) {
        m_text += more;
        return *this;
    }
    CString& operator+=(const CString& more) {
        m_text += more.m_text;
        return *this;
    }
    CString& operator+=(WCHAR c) {
        m_text += c;
        return *this;
    }
    friend CString operator+(const CString& a, std::u16string_view b) { return CString(a.m_text + std::u16string(b)); }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    friend CString operator+(const CString& a, LPCWSTR b) { return CString(a.m_text + (b ? b : u"")); }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.m_text == (b ? b : u""); }

    // printf-style formatting: "%d of %d" with typed arguments.
    template <class... Args>
    void Format(std::u16string_view format, const Args&... args) {
        m_text = FormatW(format, {FormatArg(args)...});
    }

    // A writable buffer of at least `minLength` characters; ReleaseBuffer takes
    // the text back up to its terminator (or `newLength` characters).
    LPWSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    CString Left(int count) const;
    CString Mid(int first, int count = -1) const;
    int Find(WCHAR c, int start = 0) const;

private:
    std::u16string m_text;
};
