// Feeds arbitrary bytes as the phone file to the co-installer's reader, as
// it reads the file from disk in its own pieces, and checks the lines it
// keeps against a plain reading of its rules: lines end at CR LF only; empty
// lines and lines holding ';' or '[' are skipped, and so is any line the
// order dialogs would show no entry for as it is not text; the rest is kept
// without blanks and tabs at either end. Every line kept is one that the
// order dialogs' reader reads alike, and the phone-list command carries
// exactly the kept lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Apps/Restocker/TextLines.h"
#include "Common/Headers/PhoneLineText.h"
#include "Platform/fs/ScopedMachineRoot.h"
#include "Windows/CoInstaller/PhoneListSender.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct PlainLine {
    std::string line;  // as the file holds it, without its CR LF
    std::string kept;  // without the blanks and tabs at its ends
};

std::vector<PlainLine> PlainReading(std::string_view text) {
    std::vector<PlainLine> kept;
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        if (line.empty() || line.find_first_of(";[") != std::string_view::npos || !IsPhoneLineText(line)) continue;
        const size_t first = line.find_first_not_of(" \t");
        kept.push_back({std::string(line),
                        first == std::string_view::npos
                            ? std::string()
                            : std::string(line.substr(first, line.find_last_not_of(" \t") - first + 1))});
    }
    return kept;
}

std::set<std::string> DialogLines(std::string_view text) {
    std::set<std::string> lines;
    TextLines splitter(kMaxPhoneLineLength, [&](std::string_view line) { lines.emplace(line); });
    splitter.Take(text);
    splitter.End();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScopedMachineRoot root;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ofstream(root.drive() / "PhoneNum.txt", std::ios::binary | std::ios::trunc).write(text.data(),
                                                                                        static_cast<std::streamsize>(size));
    const std::vector<std::string> lines = CoInstaller::ReadPhoneNumbers(u"C:\\PhoneNum.txt");

    const std::vector<PlainLine> plain = PlainReading(text);
    Check(lines.size() == plain.size());
    const std::set<std::string> dialog = DialogLines(text);
    for (size_t i = 0; i < lines.size() && i < plain.size(); ++i) {
        Check(lines[i] == plain[i].kept);
        Check(dialog.count(plain[i].line) == 1);
    }

    const auto command = CoInstaller::BuildPhoneListCommand(lines);
    const auto& bytes = command.bytes();
    Check(bytes.size() >= 4 && bytes[0] == 0x00 && bytes[3] == 0x01);
    Check(static_cast<size_t>(bytes[1] | bytes[2] << 8) == bytes.size());
    std::string payload(bytes.begin() + 4, bytes.end()), joined;
    for (const auto& line : lines) {
        if (4 + joined.size() + line.size() + 1 > 65535) break;
        joined += line + ";";
    }
    Check(payload == joined);
    return 0;
}
