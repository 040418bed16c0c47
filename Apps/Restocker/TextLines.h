// Splits 8-bit text into lines the way a text-mode read of a file gives
// them: LF ends a line, a CR just before the LF goes with the line end, and
// a last line without a line end still counts. The text may arrive in
// pieces of any size. A line longer than the limit is dropped whole, so no
// piece of it is ever taken for a line of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TextLines {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    TextLines(size_t maxLength, LineHandler onLine);

    // Hands every line the bytes complete to the handler.
    void Take(std::string_view bytes);
    // The end of the text: hands over the last line when it has no line end.
    void End();

private:
    void EndLine();

    size_t m_maxLength;
    LineHandler m_onLine;
    std::string m_line;
    bool m_overlong = false;
    bool m_started = false;  // something of the current line has arrived
};
