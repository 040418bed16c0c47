// Turns on the shared colour filter: each PDEV's rows are corrected with its
// own table, a table is read again only when the filter holds another one,
// and a band's rows share one turn.
#include "Windows/RenderPlugin/FilterTurn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Windows/RenderPlugin/PluginPdev.h"
#include "Windows/RenderPlugin/RenderHooks.h"

namespace {

// A filter that knows which table it holds and marks every byte of a row
// it corrects with that table's first letter.
class MarkingFilter final : public ColorFilter {
public:
    void LoadData(const char* path, unsigned length) override {
        m_table.assign(path, length);
        ++loads;
    }
    bool Apply(uint8_t* pixels, unsigned byteCount, uint16_t) override {
        if (m_table.empty()) return false;
        std::fill(pixels, pixels + byteCount, static_cast<uint8_t>(m_table[0]));
        applied.push_back(m_table[0]);
        return true;
    }
    int loads = 0;
    // The table of every row corrected, in order (rows of different tables
    // are never corrected at the same time).
    std::vector<char> applied;

private:
    std::string m_table;
};

// A PDEV of the filter with a page buffer taking rows of 4 pixels.
std::unique_ptr<PluginPdev> Pdev(MarkingFilter& filter, const char* table) {
    auto pdev = std::make_unique<PluginPdev>();
    pdev->pageBuffer = std::make_unique<PageBuffer>();
    pdev->pageBuffer->Allocate(4, 1024);
    pdev->pageBuffer->Reset();
    pdev->filter = &filter;
    pdev->tablePath = table;
    JoinFilter(*pdev);
    return pdev;
}

// The marking of one corrected row of `pdev`.
char Corrected(PluginPdev& pdev) {
    uint8_t row[12] = {};
    FilterTurn turn(pdev);
    return turn.Apply(row, sizeof row) ? static_cast<char>(row[0]) : '\0';
}

TEST(FilterTurn, TablesAreReadOnlyWhenTheFilterHoldsAnother) {
    MarkingFilter filter;
    auto a = Pdev(filter, "a.tli");
    auto alsoA = Pdev(filter, "a.tli");
    EXPECT_EQ(filter.loads, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Corrected(*a), 'a');
        EXPECT_EQ(Corrected(*alsoA), 'a');
    }
    EXPECT_EQ(filter.loads, 1);
    auto b = Pdev(filter, "b.tli");
    EXPECT_EQ(filter.loads, 2);
    EXPECT_EQ(Corrected(*b), 'b');
    EXPECT_EQ(Corrected(*a), 'a');
    EXPECT_EQ(Corrected(*alsoA), 'a');
    EXPECT_EQ(Corrected(*b), 'b');
    EXPECT_EQ(filter.loads, 4);
}

TEST(FilterTurnThreads, PdevsOfOneTableCorrectRowsSideBySide) {
    MarkingFilter filter;
    auto a = Pdev(filter, "a.tli");
    auto alsoA = Pdev(filter, "a.tli");
    FilterTurn held(*a);
    // Waits for `held` unless turns of one table are shared.
    std::thread([&] { EXPECT_EQ(Corrected(*alsoA), 'a'); }).join();
    uint8_t row[3] = {};
    EXPECT_TRUE(held.Apply(row, sizeof row));
    EXPECT_EQ(row[0], 'a');
}

// Waits (without sleeping) until `count` turns wait to have the filter alone.
void AwaitWaitingTurns(unsigned count) {
    while (GetFilterTurnCounts().waitingAlone != count) std::this_thread::yield();
}

// A PDEV of another table waits for the filter; PDEVs of the table held
// queue behind it instead of sharing the filter on and on.
TEST(FilterTurnThreads, TurnsOfTheHeldTableDoNotOvertakeAWaitingTable) {
    MarkingFilter filter;
    auto a = Pdev(filter, "a.tli");
    auto alsoA = Pdev(filter, "a.tli");
    auto b = Pdev(filter, "b.tli");
    std::thread tableB;
    std::thread tableA;
    {
        FilterTurn held(*a);
        tableB = std::thread([&] { EXPECT_EQ(Corrected(*b), 'b'); });
        AwaitWaitingTurns(1);
        tableA = std::thread([&] { EXPECT_EQ(Corrected(*alsoA), 'a'); });
        AwaitWaitingTurns(2);
        uint8_t row[3] = {};
        EXPECT_TRUE(held.Apply(row, sizeof row));
    }
    tableB.join();
    tableA.join();
    EXPECT_EQ(filter.applied, (std::vector<char>{'a', 'b', 'a'}));
}

TEST(FilterTurn, AFilterNobodyUsesIsLoadedAfresh) {
    // The library, and its filter, may go when the last PDEV leaves; a new
    // filter at the same address holds no table.
    MarkingFilter filter;
    Pdev(filter, "a.tli");
    EXPECT_EQ(filter.loads, 1);
    auto again = Pdev(filter, "a.tli");
    EXPECT_EQ(filter.loads, 2);
    EXPECT_EQ(Corrected(*again), 'a');
}

TEST(FilterTurn, APdevWithoutFilterHoldsNothing) {
    PluginPdev pdev;
    uint8_t row[3] = {1, 2, 3};
    FilterTurn turn(pdev);
    EXPECT_FALSE(turn.Apply(row, sizeof row));
    EXPECT_EQ(row[0], 1);
    // Another thread's turn is not held up meanwhile.
    MarkingFilter filter;
    auto other = Pdev(filter, "o.tli");
    std::thread([&] { EXPECT_EQ(Corrected(*other), 'o'); }).join();
}

// The core's NextBand: hands the plug-in the band's rows.
struct BandFeed {
    PDEVOBJ devobj = nullptr;
    int rows = 0;
    bool last = false;
    std::vector<char> marks;
};
thread_local BandFeed* t_feed = nullptr;

BOOL FeedBand(SURFOBJ*, POINTL* pptl) {
    for (int y = 0; y < t_feed->rows; ++y) {
        uint8_t row[12] = {};
        EXPECT_TRUE(TakeBandRow(t_feed->devobj, row, sizeof row));
        t_feed->marks.push_back(static_cast<char>(row[0]));
    }
    *pptl = t_feed->last ? POINTL{-1, -1} : POINTL{0, 0};
    return TRUE;
}

// A page of `bands` bands of `rows` rows through the NextBand hook; the
// marks of its corrected rows.
std::vector<char> PrintBands(PluginPdev& pdev, int bands, int rows) {
    DEVOBJ devobj{};
    devobj.pdevOEM = &pdev;
    SURFOBJ surface{};
    surface.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
    pdev.coreFunctions[eHookNextBand] = AsTableEntry(FeedBand);
    BandFeed feed;
    feed.devobj = &devobj;
    feed.rows = rows;
    t_feed = &feed;
    for (int band = 0; band < bands; ++band) {
        feed.last = band + 1 == bands;
        POINTL next{};
        HookNextBand(&surface, &next);
    }
    t_feed = nullptr;
    return feed.marks;
}

TEST(FilterTurn, ABandsRowsShareOneTurn) {
    MarkingFilter filter;
    auto pdev = Pdev(filter, "a.tli");
    const auto before = GetFilterTurnCounts();
    const auto marks = PrintBands(*pdev, 3, 40);
    EXPECT_EQ(GetFilterTurnCounts().turns - before.turns, 3u);
    EXPECT_EQ(marks, std::vector<char>(120, 'a'));
    // Rows handed over outside a band take a turn each.
    DEVOBJ devobj{};
    devobj.pdevOEM = pdev.get();
    uint8_t row[12] = {};
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(TakeBandRow(&devobj, row, sizeof row));
    EXPECT_EQ(GetFilterTurnCounts().turns - before.turns, 5u);
    EXPECT_EQ(row[0], 'a');
}

TEST(FilterTurnThreads, ConcurrentBandedPagesKeepTheirTables) {
    MarkingFilter filter;
    auto a = Pdev(filter, "a.tli");
    auto b = Pdev(filter, "b.tli");
    const auto before = GetFilterTurnCounts();
    std::vector<char> marks[2];
    std::thread other([&] { marks[1] = PrintBands(*b, 30, 64); });
    marks[0] = PrintBands(*a, 30, 64);
    other.join();
    EXPECT_EQ(marks[0], std::vector<char>(30 * 64, 'a'));
    EXPECT_EQ(marks[1], std::vector<char>(30 * 64, 'b'));
    // At most one load per change of turn, and a turn per band.
    const auto after = GetFilterTurnCounts();
    EXPECT_EQ(after.turns - before.turns, 60u);
    EXPECT_LE(after.tableLoads - before.tableLoads, 60u);
}

}  // namespace
