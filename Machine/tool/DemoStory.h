// How the demo tells its story: each step's lines on the console and in the
// report, the pictures the simulated users took, the jobs the spooler
// reports and the pages the printer received.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Machine/tool/DemoReport.h"
#include "Machine/tool/PrintQueue.h"

class DemoStory {
public:
    explicit DemoStory(DemoReport& report) : m_report(report) {}

    // A new step: a heading on the console and in the report.
    void Step(std::string title);
    void Tell(const std::string& line, int indent = 0);
    // The step stops the demo: says which and why. False, for `return Failed(...)`.
    // The first failure is the demo's outcome; what fails after it (the
    // services stopping) is told as a line of its step.
    bool Failed(const std::string& why);
    const std::string& Failure() const { return m_failure; }
    // The demo was interrupted by `signal` (from another thread): tells so,
    // ends everything with `endEverything`, writes the report with
    // "interrupted at step N" as its outcome and tells that last. Nothing
    // else is told afterwards.
    void Interrupted(int signal, const std::function<bool()>& endEverything);

    // The pictures a simulated user said it took ("<program> picture: <path>"
    // lines; with no `program`, those of any program), in the report in the
    // order it took them, each captioned with the program and what it shows:
    // a status window with the texts its user read last, the tray with its
    // tip, a program's window with the note set for the program.
    void TellPictures(const std::vector<std::string>& userLines, std::string_view program);
    // From now on the captions of `program`'s window pictures say `note`
    // ("started by the co-installer"); an empty note says nothing.
    void NotePictures(const std::string& program, std::string note);
    // The job as the spooler showed it last.
    void TellJob(const JobReport& job);
    // What the printer took from `offset` on: its pages, each pictured
    // upright as it comes out of the printer. False when it was no job stream.
    bool TellPrintedPages(std::u16string_view document, uint64_t offset);

    // The report's outcome, written with the page; says where it is.
    int Finish();

private:
    // A window picture's caption: what it shows, by whom.
    std::string CaptionFor(std::string_view program, const std::filesystem::path& picture) const;
    // Writes the report and says where it is.
    void WriteReport();

    DemoReport& m_report;
    // The story is told from the demo's thread, and once from the thread
    // that hears an interrupt: one at a time.
    std::recursive_mutex m_mutex;
    std::atomic<int> m_step = 0;
    std::string m_failure;
    std::map<std::string, std::string> m_pictureNotes;  // by program
    std::map<std::string, std::string> m_lastSaid;      // "<program> <what>" -> the text said last
};

// Whether a user's line tells a picture it took ("<program> picture: <path>"
// for a window alone, "<program> screen: <path>" for the whole screen);
// the report shows those, the console does not.
bool IsPictureLine(std::string_view line);

// The text after `prefix` of the `nth` line that starts with it (0: the
// first); empty when there is none.
std::string Said(const std::vector<std::string>& lines, std::string_view prefix, int nth = 0);
// 6948912 -> "6,948,912"
std::string Grouped(uint64_t n);
