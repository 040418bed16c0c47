// The status window's poll reads the printer's whole device ID, however
// long: the pack's values stand late in it, behind the description and the
// firmware version, and a long ID must not hide them.
#include "Apps/Vigilo/StatusMonitorFixture.h"

namespace {

using StatusDeviceId = StatusMonitorFixture;

TEST_F(StatusDeviceId, ThePollTakesThePacksValuesWhereverTheyStandInTheId) {
    const struct {
        size_t firmwareChars;
        size_t idLongerThan;  // what the case is about
    } cases[] = {{4, 0}, {440, 450}, {800, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmwareChars);
        Config config;
        config.firmware = "1.02" + std::string(c.firmwareChars - 4, 'x');
        config.printsRemaining = 12;
        MakeMachine(config);
        ASSERT_GT(m_machine->printer->DeviceId().size(), c.idLongerThan);
        StartMonitor();
        Poll();
        ASSERT_TRUE(Tray());
        EXPECT_EQ(Tray()->tip, TrayTip(12, 40));
        EXPECT_EQ(Tray()->icon, ProgramIcon(131));  // low: the capacity is known
        EXPECT_EQ(ControlText(CPrintStatusDialog::kRemainingText),
                  FormatW(PackText(706), {FormatArg(12), FormatArg(40)}));
        EXPECT_EQ(StoredNumber(u"RIBBON_STATE"), 1u);
        StopMonitor();
        m_machine.reset();
    }
}

}  // namespace
