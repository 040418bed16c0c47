// The control code that sets the time-outs of a device handle's pipes: every
// later ReadFile / WriteFile on the handle fails with ERROR_SEM_TIMEOUT when
// its transfer has not completed in time. A fresh handle waits without limit.
#pragma once

#include "Platform/base/WinTypes.h"

constexpr DWORD IOCTL_PIPE_SET_TIMEOUTS = 0x00222000;

struct PIPE_TIMEOUTS {
    DWORD ReadTimeoutMs;   // INFINITE for none
    DWORD WriteTimeoutMs;  // INFINITE for none
};
static_assert(sizeof(PIPE_TIMEOUTS) == 8);
