// Reading the pack tool's text sources: UTF-8 files of lines, '#' comments,
// a few escapes, and errors that name the file and line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SourceLine {
    int number = 0;    // 1-based
    std::string text;  // without the line end; comments and blank lines are never handed out
};

// Collected problems, each "file:line: message".
class Diagnostics {
public:
    void Error(const std::filesystem::path& file, int line, std::string_view message);
    void Error(std::string_view message);
    bool Ok() const { return m_errors.empty(); }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    std::vector<std::string> m_errors;
};

// The meaningful lines of a file: not blank, not starting with '#' (after
// blanks). Nullopt with an error when the file cannot be read; a line that
// is not UTF-8 is reported and left out.
std::optional<std::vector<SourceLine>> ReadSourceLines(const std::filesystem::path& file, Diagnostics& diag);

// Splits "<key><blanks><text>"; the text keeps everything after the first run
// of blanks. Nullopt when there is no key.
std::optional<std::pair<std::string, std::string>> SplitKeyAndText(std::string_view line);

// Turns the escapes \n \t \s (a blank) \\ and \" into their characters and
// the UTF-8 into UTF-16. Nullopt (with `error` set) for an unknown escape.
std::optional<std::u16string> UnescapeText(std::string_view text, std::string& error);

// A whole word of decimal digits (optionally signed) from `low` to `high`; nullopt otherwise.
std::optional<int> DecimalInRange(const std::string& word, int low, int high);

// Splits a layout line into words; "quoted words" may hold blanks and escapes.
std::optional<std::vector<std::string>> SplitWords(std::string_view line, std::string& error);
