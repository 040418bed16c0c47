// The demo's console and report.
#include "Machine/tool/DemoStory.h"

#include <signal.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "Common/Headers/PrinterConfiguration.h"
#include "Common/Headers/PrinterData.h"
#include "Machine/tool/PrintRun.h"
#include "Machine/tool/ReceivedStream.h"
#include "Platform/base/Utf.h"
#include "Platform/fs/MachineRoot.h"

namespace {

// Counts go through Grouped, so Plural(1, "page", "pages") gives "1 page" and Plural(1234, "byte",
// "bytes") gives "1,234 bytes"; only exactly 1 takes the singular, so 0 takes the plural.
std::string Plural(uint64_t n, const char* one, const char* many) { return Grouped(n) + " " + (n == 1 ? one : many); }

// A document name as a file name: letters, digits and '_' kept, the rest '-'.
std::string FileNameOf(std::u16string_view document) {
    std::string name;
    // Each UTF-16 code unit is judged alone, so any character other than a plain ASCII letter,
    // digit or '_' turns into one '-' per unit; the cast to char only ever happens for kept ASCII
    // characters. For example u"Beach photo.jpg" becomes "Beach-photo-jpg".
    for (char16_t c : document) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        name += keep ? static_cast<char>(c) : '-';
    }
    // An empty document name still gives a usable file name.
    return name.empty() ? "document" : name;
}

// How the queue's printer model takes its pages, from its device ID and
// the installed model files.
CopyView PaperView(std::u16string_view queueName) {
    const std::u16string queue(queueName);
    PrinterData data(queue.c_str());
    PrinterConfiguration config;
    // A configuration that cannot be loaded counts as not turned, as does any rotation other than
    // 180 degrees, so such pages are pictured as received.
    const bool turned = data.LoadConfiguration(config) && config.rotation == PrinterConfiguration::e180Degrees;
    return turned ? CopyView::eOnPaperTurned180 : CopyView::eAsReceived;
}

// "QRNTPA-test-print-dialog.png" -> "QRNTPA: test print dialog"
std::string CaptionOf(const std::filesystem::path& picture) {
    std::string name = picture.stem().string();
    // Only the first dash separates the program from the rest; every later dash becomes a space. A
    // stem with no dash comes back unchanged.
    const size_t dash = name.find('-');
    if (dash != std::string::npos) name.replace(dash, 1, ": ");
    for (char& c : name)
        if (c == '-') c = ' ';
    return name;
}

// A user's line that tells a picture: "<program> picture: <path>" for a
// window alone, "<program> screen: <path>" for the screen around it.
struct PictureLine {
    // Points into the line given to ReadPictureLine, so that line must outlive this struct.
    std::string_view program;
    bool screen = false;
    std::filesystem::path picture;
};

// The program is everything before the first blank, and the kind must follow that blank directly:
// "Vigilo screen: /run/a-screen.png" gives program "Vigilo", screen true, picture
// "/run/a-screen.png", while "Vigilo status shows: x" or a line with no blank gives nullopt.
std::optional<PictureLine> ReadPictureLine(std::string_view line) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string_view said = line.substr(blank + 1);
    for (const std::string_view kind : {"picture: ", "screen: "})
        if (said.starts_with(kind))
            return PictureLine{line.substr(0, blank), kind == "screen: ", std::string(said.substr(kind.size()))};
    return std::nullopt;
}

}  // namespace

bool IsPictureLine(std::string_view line) { return ReadPictureLine(line).has_value(); }

std::string Said(const std::vector<std::string>& lines, std::string_view prefix, int nth) {
    // nth is decremented only on a matching line, because && skips it otherwise: with lines "A: x"
    // and "A: y", Said(lines, "A: ", 1) returns "y". A match with nothing after the prefix also
    // returns empty, which looks the same as no match.
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0 && nth-- == 0) return l.substr(prefix.size());
    return {};
}

std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the digits left, counting it, are a multiple of three,
        // and never before the first: for "6948912" that is before positions 1 and 4. Zero gives
        // "0".
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void DemoStory::Step(std::string title) {
    std::lock_guard lock(m_mutex);
    // Steps are numbered from 1 by the pre-increment; the report gets the title without its
    // number.
    std::cout << "\n" << ++m_step << ". " << title << "\n";
    m_report.Step(std::move(title));
}

void DemoStory::Tell(const std::string& line, int indent) {
    std::lock_guard lock(m_mutex);
    // The console line is indented by three spaces plus indent; the report gets the line
    // unindented.
    std::cout << std::string(indent + 3, ' ') << line << "\n";
    m_report.Line(line);
}

// The mutex is recursive because this calls Tell while holding it, and because code run from
// Interrupted may tell on the thread that already holds it.
bool DemoStory::Failed(const std::string& why) {
    std::lock_guard lock(m_mutex);
    const std::string failure = "step " + std::to_string(m_step) + " failed: " + why;
    // A later failure leaves m_failure as the first one and is only told as a line, "(Then step N
    // failed: why.)".
    if (!m_failure.empty()) {
        Tell("(Then " + failure + ".)");
        return false;
    }
    m_failure = failure;
    // Both the console and the report get "Stopped: step N failed: why"; the return value is false
    // either way.
    std::cout << "\nStopped: " << m_failure << "\n";
    m_report.Line("Stopped: " + m_failure);
    return false;
}

void DemoStory::Interrupted(int signal, const std::function<bool()>& endEverything) {
    // Held until the process ends: the demo's own thread tells nothing more.
    m_mutex.lock();
    const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal " + std::to_string(signal);
    const std::string where = "interrupted at step " + std::to_string(m_step);
    std::cout << "\n" << name << ": the demo was " << where << "; stopping everything it started..." << std::endl;
    // endEverything runs under the lock and before the outcome is set, so whatever it tells on
    // this thread lands in the report ahead of the interruption line.
    const bool ended = endEverything();
    m_report.Line("The demo was " + where + " (" + name + ").");
    m_report.Outcome(false, "The demo was " + where + " (" + name + ").");
    // std::endl flushes each message, so the console shows it even if the process ends right
    // after.
    WriteReport();
    std::cout << (ended ? "Everything the demo started has stopped."
                        : "Some of what the demo started did not stop, even when killed.")
              << "\nThe demo was " << where << " (" << name << ")." << std::endl;
}

void DemoStory::NotePictures(const std::string& program, std::string note) {
    std::lock_guard lock(m_mutex);
    // A later note replaces the earlier one for the same program; an empty note is stored, but
    // CaptionFor then adds nothing.
    m_pictureNotes[program] = std::move(note);
}

std::string DemoStory::CaptionFor(std::string_view shownBy, const std::filesystem::path& picture) const {
    const std::string program(shownBy);
    const std::string name = picture.stem().string();
    const auto said = [&](const std::string& what) {
        // Keys are the text before the first ": " of lines TellPictures has seen, such as "Vigilo
        // status shows" for "Vigilo status shows: photo | Printing"; when nothing was said yet the
        // quotes come out empty.
        const auto found = m_lastSaid.find(program + " " + what);
        return found == m_lastSaid.end() ? std::string() : found->second;
    };
    // "Vigilo-status-window-3": what the status window showed when it was pictured.
    if (name.find("-status-window-") != std::string::npos)
        return program + ": the status window showing \"" + said("status shows") + "\"";
    // "Vigilo-tray-1.png" after the line "Vigilo tray icon: Printing" is captioned "Vigilo: the
    // tray, its tip "Printing"".
    if (name.find("-tray-") != std::string::npos) return program + ": the tray, its tip \"" + said("tray icon") + "\"";
    std::string caption = CaptionOf(picture);
    const auto note = m_pictureNotes.find(program);
    // Only window pictures that are neither status windows nor trays get the program's note.
    if (note != m_pictureNotes.end() && !note->second.empty()) caption += " (" + note->second + ")";
    return caption;
}

void DemoStory::TellPictures(const std::vector<std::string>& userLines, std::string_view program) {
    std::lock_guard lock(m_mutex);
    // Lines are handled in order, so a picture's caption uses the texts said before it, in this
    // batch or an earlier one, never those after it.
    for (const auto& line : userLines) {
        const auto told = ReadPictureLine(line);
        if (!told) {
            // "<program> <what>: <text>": kept for the captions of the pictures after it.
            const size_t colon = line.find(": ");
            // Every non-picture line with ": " updates m_lastSaid, whichever program said it, even
            // when the program filter below skips that program's pictures.
            if (colon != std::string::npos) m_lastSaid[line.substr(0, colon)] = line.substr(colon + 2);
            continue;
        }
        // The filter applies only to picture lines; an empty program takes the pictures of every
        // program.
        if (!program.empty() && told->program != program) continue;
        if (!told->screen) {
            m_report.Picture(told->picture, CaptionFor(told->program, told->picture));
            continue;
        }
        // "<name>-screen.png": the screen as it stood when <name> was pictured.
        std::string shown = CaptionOf(told->picture);
        // Strips the 7 characters of " screen": "Vigilo-status-window-3-screen.png" gives "Vigilo:
        // status window 3" and so the caption "Vigilo: status window 3, the whole screen"; screen
        // pictures use neither notes nor last texts.
        if (shown.ends_with(" screen")) shown.resize(shown.size() - 7);
        m_report.Picture(told->picture, shown + ", the whole screen");
    }
}

void DemoStory::TellJob(const JobReport& job) {
    // Tell takes the lock itself, so this method needs none; a non-empty status text goes in
    // parentheses after the page count.
    std::string line = "The spooler reports job " + std::to_string(job.jobId) + " \"" + Utf16ToUtf8(job.document) +
                       "\": " + JobStatusWords(job.status) + ", " + Plural(job.pagesPrinted, "page", "pages") +
                       " printed";
    if (!job.statusText.empty()) line += " (" + Utf16ToUtf8(job.statusText) + ")";
    Tell(line + ".");
}

bool DemoStory::TellPrintedPages(std::u16string_view document, uint64_t offset) {
    std::lock_guard lock(m_mutex);
    // Only the bytes from offset on are parsed, so the caller's offset decides which job's data is
    // read.
    const std::vector<uint8_t> received = ReadReceivedBytes(offset);
    std::string error;
    const auto stream = ParseReceivedStream(received, error);
    std::string line = "The simulated printer received " + Plural(received.size(), "byte", "bytes");
    // Data that does not parse is told with the parser's error and gives false; nothing is
    // pictured then.
    if (!stream) {
        Tell(line + ", not a job stream: " + error + ".");
        return false;
    }
    line += ": " + Plural(stream->copies.size(), "page", "pages") +
            ", each a page header and a cyan, a magenta and a yellow plane";
    // The size is taken from the first page only.
    if (!stream->copies.empty())
        line += " of " + std::to_string(stream->copies[0].width) + " x " + std::to_string(stream->copies[0].height) +
                " dots";
    Tell(line + ".");
    // Only the printer's first rejection is told, and rejections do not change the result, which
    // stays true.
    if (const auto printer = ShowSimulatedPrinter(); printer && !printer->rejections.empty())
        Tell("It refused the data: " + Utf16ToUtf8(printer->rejections.front()), 2);
    // The paper view comes from the fixed queue's configuration, not from the document.
    const CopyView paper = PaperView(kQueueName);
    for (size_t i = 0; i < stream->copies.size(); ++i) {
        const auto png =
            MachineRoot() / "printed" / (FileNameOf(document) + "-page-" + std::to_string(i + 1) + ".png");
        if (!SaveCopyAsPng(stream->copies[i], png, paper)) continue;
        Tell("A picture of page " + std::to_string(i + 1) + " as it came out of the printer: " + png.string(), 2);
        m_report.Picture(png, "Page " + std::to_string(i + 1) + " of \"" + Utf16ToUtf8(document) +
                                  "\" on paper, from the planes the printer received",
                         DemoReport::ePaper);
    }
    if (!stream->copies.empty() && paper == CopyView::eOnPaperTurned180)
        Tell("(This model is sent its pages turned by 180 degrees; the picture shows the sheet upright.)", 2);
    return true;
}

void DemoStory::WriteReport() {
    // Takes no lock of its own; both callers, Interrupted and Finish, already hold it.
    if (m_report.Write()) std::cout << "\nThe report of the demo, with its pictures: " << m_report.PagePath().string() << "\n";
    else std::cout << "\nThe report could not be written to " << m_report.PagePath().string() << "\n";
}

int DemoStory::Finish() {
    std::lock_guard lock(m_mutex);
    const bool succeeded = m_failure.empty();
    // The outcome is set before WriteReport so the written page carries it.
    m_report.Outcome(succeeded, succeeded ? "Every step worked." : "The demo stopped: " + m_failure);
    WriteReport();
    // A failed demo's last line names the step that failed first.
    if (!succeeded) std::cout << "The demo stopped: " << m_failure << "\n";
    std::cout.flush();
    // 0 when no step failed, 1 otherwise.
    return succeeded ? 0 : 1;
}
