// The demo's report page.
#include "Machine/tool/DemoReport.h"

#include <fstream>

DemoReport::DemoReport(std::filesystem::path folder) : m_folder(std::move(folder)) {}

// Replaces each of the five characters with its reference and copies the rest unchanged, e.g. a<b
// becomes a&lt;b; used for text and attribute values alike.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    // The input's length is a floor; escapes only add to it.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Lines or pictures added before any Step go into a default first section, so nothing added early
// is lost.
DemoReport::Section& DemoReport::Current() {
    if (m_sections.empty()) m_sections.push_back(Section{"The machine", {}});
    return m_sections.back();
}

// Sections get their numbers only when the page is written, by position.
void DemoReport::Step(std::string title) { m_sections.push_back(Section{std::move(title), {}}); }

void DemoReport::Line(std::string text) { Current().items.push_back(Item{Item::eLine, std::move(text), {}}); }

bool DemoReport::Picture(const std::filesystem::path& png, std::string caption, PictureKind kind) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    // A running count goes before the name, so the same file added twice gets two copies, e.g.
    // 1-shot.png and 2-shot.png.
    const std::string name = std::to_string(++m_pictures) + "-" + png.filename().string();
    std::filesystem::copy_file(png, m_folder / name, std::filesystem::copy_options::overwrite_existing, ec);
    // A failed copy adds no item, so the page does not link a file that was not copied.
    if (ec) return false;
    // Paper pictures become sheet items, drawn in the shadowed sheet style.
    Current().items.push_back(Item{kind == ePaper ? Item::eSheet : Item::ePicture, std::move(caption), name});
    return true;
}

void DemoReport::Outcome(bool succeeded, std::string text) {
    // A later call replaces the earlier outcome; without any call, the page shows an empty line
    // styled as failed.
    m_succeeded = succeeded;
    m_outcome = std::move(text);
}

bool DemoReport::Write() const {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    std::ofstream page(PagePath(), std::ios::trunc);
    // Only a failed open is caught here; write errors show in the stream state returned at the
    // end.
    if (!page) return false;
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         << "<title>Varnel Photo Printer 770: the demo</title>\n"
         << "<style>body{font-family:sans-serif;max-width:70em;margin:2em auto;color:#222;background:#f4f4f0}"
         << "h2{border-bottom:1px solid #ccc;padding-bottom:.2em}figure{display:inline-block;margin:.5em 1em .5em 0;"
         << "vertical-align:top}img{max-width:32em;border:1px solid #aaa;background:#fff}"
         << "figcaption{font-size:.9em;color:#555;max-width:32em}.ok{color:#060}.failed{color:#a00}"
         << "img.sheet{max-width:20em;border:none;padding:1.2em;"
         << "box-shadow:0 .2em .8em rgba(0,0,0,.35)}</style>\n"
         << "</head><body>\n<h1>Varnel Photo Printer 770: the demo</h1>\n";
    // The outcome comes first, styled green on success and red otherwise.
    page << "<p class=\"" << (m_succeeded ? "ok" : "failed") << "\">" << HtmlEscaped(m_outcome) << "</p>\n";
    int n = 0;
    for (const auto& s : m_sections) {
        page << "<h2>" << ++n << ". " << HtmlEscaped(s.title) << "</h2>\n";
        for (const auto& item : s.items) {
            if (item.kind == Item::eLine) {
                page << "<p>" << HtmlEscaped(item.text) << "</p>\n";
            } else {
                // Each picture links to its full-size file and uses its caption both as alt text
                // and below the image.
                page << "<figure><a href=\"" << HtmlEscaped(item.picture) << "\"><img"
                     << (item.kind == Item::eSheet ? " class=\"sheet\"" : "") << " src=\"" << HtmlEscaped(item.picture)
                     << "\" alt=\"" << HtmlEscaped(item.text) << "\"></a><figcaption>" << HtmlEscaped(item.text)
                     << "</figcaption></figure>\n";
            }
        }
    }
    page << "</body></html>\n";
    return static_cast<bool>(page);
}
