// The demo's report: an HTML page that lays out, step by step, what the
// console told and the pictures taken on the way (windows, printed pages),
// with every picture beside the page so that the folder opens in any
// browser without a server.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class DemoReport {
public:
    // The page is written as `folder`/index.html; pictures are copied into `folder`.
    explicit DemoReport(std::filesystem::path folder);

    void Step(std::string title);
    void Line(std::string text);
    // A window as it was drawn, or a printed sheet (shown as on paper).
    enum PictureKind { eWindow, ePaper };
    // Copies the picture next to the page (under a name of its own) and
    // shows it with its caption in the current step; false when it cannot be copied.
    bool Picture(const std::filesystem::path& png, std::string caption, PictureKind kind = eWindow);
    // The outcome at the page's top: the demo ran through or stopped here.
    void Outcome(bool succeeded, std::string text);

    // Writes the page; false when it cannot. The page's path.
    bool Write() const;
    std::filesystem::path PagePath() const { return m_folder / "index.html"; }

private:
    struct Item {
        enum Kind { eLine, ePicture, eSheet } kind;
        std::string text;     // the line, or the picture's caption
        std::string picture;  // the picture's file name beside the page
    };
    struct Section {
        std::string title;
        std::vector<Item> items;
    };

    Section& Current();

    std::filesystem::path m_folder;
    std::vector<Section> m_sections;
    bool m_succeeded = false;
    std::string m_outcome;
    int m_pictures = 0;
};

// Text for HTML: &, <, >, " and ' as character references.
std::string HtmlEscaped(std::string_view text);
