// Reading the printer names out of a change notification's information.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "Apps/Vigilo/PrinterChangeReport.h"

namespace {

// One entry to lay out. The defaults make a printer-name entry whose cbBuf also counts the
// terminator.
struct Entry {
    WORD type = PRINTER_NOTIFY_TYPE;
    WORD field = PRINTER_NOTIFY_FIELD_PRINTER_NAME;
    std::optional<std::u16string> text;  // none: a null pBuf
    DWORD extraBytes = sizeof(WCHAR);    // how many bytes follow the text (its terminator)
};

// A block laid out as the spooler client lays it out: entries, then texts.
class Info {
public:
    // m_texts is sized once, here, so the data() pointers stored as pBuf stay valid for the life
    // of the block.
    Info(const std::vector<Entry>& entries, DWORD flags = 0) : m_texts(entries.size()) {
        // Room up to aData plus the entries, and at least one entry even for an empty list.
        const size_t head = offsetof(PRINTER_NOTIFY_INFO, aData) + std::max<size_t>(entries.size(), 1) *
                                                                         sizeof(PRINTER_NOTIFY_INFO_DATA);
        // uint64_t words keep the block 8-byte aligned, and head/8+1 always rounds up. make_unique
        // value-initialises the words to zero, so an entry without text keeps a null pBuf and a
        // cbBuf of 0.
        m_block = std::make_unique<uint64_t[]>(head / 8 + 1);
        info()->Version = 2;
        info()->Flags = flags;
        info()->Count = static_cast<DWORD>(entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            PRINTER_NOTIFY_INFO_DATA& d = info()->aData[i];
            d.Type = entries[i].type;
            d.Field = entries[i].field;
            // The nullopt case: pBuf stays null.
            if (!entries[i].text) continue;
            // Texts are given a zero after them either way; cbBuf says how far the entry reaches.
            m_texts[i] = *entries[i].text + u'\0';
            d.NotifyData.Data.pBuf = m_texts[i].data();
            // The sum is DWORD arithmetic, so an extraBytes of 0 - DWORD{4} wraps. "Photo" (10
            // bytes) then gets a cbBuf of 6, which is three characters, and the reader returns
            // "Pho".
            d.NotifyData.Data.cbBuf =
                static_cast<DWORD>(entries[i].text->size() * sizeof(WCHAR)) + entries[i].extraBytes;
        }
    }
    // The same block seen as the structure ReadPrinterChanges takes.
    PRINTER_NOTIFY_INFO* info() { return reinterpret_cast<PRINTER_NOTIFY_INFO*>(m_block.get()); }

private:
    std::unique_ptr<uint64_t[]> m_block;
    std::vector<std::u16string> m_texts;
};

TEST(PrinterChangeReport, TakesEachPrinterNameOnceInOrder) {
    // The longest text still taken as a name; one more character makes it none.
    const std::u16string longest(kMaxWatchedNameChars, u'p');
    const struct {
        const char* what;
        std::vector<Entry> entries;
        std::vector<std::u16string> names;
    } cases[] = {
        {"name then DEVMODE, two printers",
         {{.text = u"A"}, {.field = PRINTER_NOTIFY_FIELD_DEVMODE, .text = u"xx"}, {.text = u"B"}},
         {u"A", u"B"}},
        {"the same printer twice", {{.text = u"A"}, {.text = u"A"}}, {u"A"}},
        {"other fields and job entries are no names",
         {{.field = PRINTER_NOTIFY_FIELD_PORT_NAME, .text = u"USB001"}, {.type = JOB_NOTIFY_TYPE, .text = u"J"}},
         {}},
        {"no text, an empty text", {{.text = std::nullopt}, {.text = u""}}, {}},
        {"a text without its terminator ends with its bytes", {{.text = u"Photo", .extraBytes = 0}}, {u"Photo"}},
        {"bytes that cut the text", {{.text = u"Photo", .extraBytes = 0 - DWORD{4}}}, {u"Pho"}},
        {"255 characters", {{.text = longest}}, {longest}},
        {"256 characters are no printer's name", {{.text = longest + u"p"}, {.text = u"B"}}, {u"B"}},
    };
    // Each case builds a fresh block without flags. The change bits must come back as given, and
    // discarded must stay false.
    for (const auto& c : cases) {
        Info info(c.entries);
        const PrinterChangeReport report = ReadPrinterChanges(PRINTER_CHANGE_ADD_PRINTER, info.info());
        EXPECT_EQ(report.names, c.names) << c.what;
        EXPECT_EQ(report.change, PRINTER_CHANGE_ADD_PRINTER) << c.what;
        EXPECT_FALSE(report.discarded) << c.what;
    }
}

TEST(PrinterChangeReport, NoInformationAndDroppedInformation) {
    // Null information still carries the change bits, but it has no names and nothing discarded.
    const PrinterChangeReport none = ReadPrinterChanges(PRINTER_CHANGE_DELETE_PRINTER, nullptr);
    EXPECT_EQ(none.change, PRINTER_CHANGE_DELETE_PRINTER);
    EXPECT_TRUE(none.names.empty());
    EXPECT_FALSE(none.discarded);

    // The discarded flag is reported, and the entries are still read.
    Info dropped({{.text = u"A"}}, PRINTER_NOTIFY_INFO_DISCARDED);
    const PrinterChangeReport report = ReadPrinterChanges(PRINTER_CHANGE_ADD_PRINTER, dropped.info());
    EXPECT_TRUE(report.discarded);
    EXPECT_EQ(report.names, std::vector<std::u16string>{u"A"});
}

}  // namespace
