// The language strings the status monitor's windows show, each number named
// once, and the one way they read a string (their own resources have none).
#pragma once

#include "Platform/base/WinTypes.h"
#include "Platform/ui/afx/CString.h"

// The status window and its poll.
inline constexpr UINT kHideQuestionString = 702;
inline constexpr UINT kTrayTipString = 703;        // printer name, prints remaining, capacity
inline constexpr UINT kPercentString = 704;        // percentage
inline constexpr UINT kPageCopyString = 705;       // page, total pages, copy, copies
inline constexpr UINT kRemainingString = 706;      // prints remaining, capacity
inline constexpr UINT kRibbonLowString = 707;      // then 708 very low, 709 empty
inline constexpr UINT kRibbonVeryLowString = 708;
inline constexpr UINT kRibbonEmptyString = 709;
inline constexpr UINT kDocumentBeforePollString = 710;
inline constexpr UINT kStatusNoJobString = 711;
inline constexpr UINT kStatusErrorString = 712;
inline constexpr UINT kStatusPrintingString = 713;
inline constexpr UINT kStatusCaptionString = 731;  // printer name
inline constexpr UINT kOrderSuppliesString = 732;
inline constexpr UINT kCancelPrintingString = 733;
inline constexpr UINT kOrderOnlineString = 734;
inline constexpr UINT kSoldOnlyString = 735;
inline constexpr UINT kPackWarningString = 736;
inline constexpr UINT kPackAdviceString = 737;
inline constexpr UINT kOnlineString = 738;
inline constexpr UINT kPhoneString = 739;
inline constexpr UINT kOthersString = 779;
// The fixed pieces of the supplies order address.
inline constexpr UINT kAddressStartString = 726;
inline constexpr UINT kLocaleKeyString = 727;
inline constexpr UINT kUnitCodeKeyString = 728;
inline constexpr UINT kModelKeyString = 729;
inline constexpr UINT kPackKeyString = 730;
// The about box (its product and program names also title the hide-icon question).
inline constexpr UINT kAboutCaptionString = 740;
inline constexpr UINT kProductString = 742;
inline constexpr UINT kProgramString = 743;
inline constexpr UINT kNoticeString = 744;
// The closing button of every window of the monitor.
inline constexpr UINT kCloseString = 741;
// The low-cartridge alert.
inline constexpr UINT kAlertCaptionString = 748;
inline constexpr UINT kReminderString = 749;
// The multiple-sources alert.
inline constexpr UINT kSourcesCaptionString = 750;
inline constexpr UINT kSourcesMessageString = 751;

// String `id` of the language pack in force; empty when there is none.
CString LanguageText(UINT id);
