// The demo's report page: what it says, escaped, and the pictures beside it.
#include "Machine/tool/DemoReport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DemoReport, StepsLinesAndPicturesInOrderWithTextEscaped) {
    const auto folder = std::filesystem::temp_directory_path() / ("demo-report-" + std::to_string(getpid()));
    const auto png = folder.parent_path() / ("shot-" + std::to_string(getpid()) + ".png");
    std::ofstream(png) << "picture";
    DemoReport report(folder);
    report.Step("Setup <first>");
    report.Line("installed \"QRNLM.dll\" & more");
    report.Step("Printing");
    ASSERT_TRUE(report.Picture(png, "Page 1 on paper", DemoReport::ePaper));
    ASSERT_TRUE(report.Picture(png, "The dialog"));
    EXPECT_FALSE(report.Picture(folder / "missing.png", "never"));
    report.Outcome(true, "Every step worked.");
    ASSERT_TRUE(report.Write());

    const std::string page = Read(report.PagePath());
    EXPECT_NE(page.find("<h2>1. Setup &lt;first&gt;</h2>"), std::string::npos);
    EXPECT_NE(page.find("installed &quot;QRNLM.dll&quot; &amp; more"), std::string::npos);
    const auto second = page.find("<h2>2. Printing</h2>");
    const std::string copied = "1-" + png.filename().string();
    const auto picture = page.find("src=\"" + copied + "\"");
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(picture, std::string::npos);
    EXPECT_LT(second, picture);
    // A printed page is shown as a sheet, a window as it was drawn.
    EXPECT_NE(page.find("<img class=\"sheet\" src=\"" + copied + "\""), std::string::npos);
    EXPECT_NE(page.find("<img src=\"2-" + png.filename().string() + "\""), std::string::npos);
    EXPECT_EQ(page.find("never"), std::string::npos);
    EXPECT_NE(page.find("class=\"ok\">Every step worked."), std::string::npos);
    // The picture stands beside the page, so the folder opens anywhere.
    EXPECT_EQ(Read(folder / copied), "picture");

    std::filesystem::remove_all(folder);
    std::filesystem::remove(png);
}

}  // namespace
