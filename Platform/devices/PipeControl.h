// The control codes of a device handle's pipes.
//
// IOCTL_PIPE_SET_TIMEOUTS sets the time-outs: every later ReadFile /
// WriteFile on the handle fails with ERROR_SEM_TIMEOUT when its transfer has
// not completed in time. A fresh handle waits without limit.
//
// IOCTL_PIPE_GET_PACKET_SIZE answers one DWORD: wMaxPacketSize of the bulk
// endpoints, the unit every bulk IN transfer is made of.
#pragma once

#include "Platform/base/WinTypes.h"

constexpr DWORD IOCTL_PIPE_SET_TIMEOUTS = 0x00222000;
constexpr DWORD IOCTL_PIPE_GET_PACKET_SIZE = 0x00222004;

struct PIPE_TIMEOUTS {
    DWORD ReadTimeoutMs;   // INFINITE for none
    DWORD WriteTimeoutMs;  // INFINITE for none
};
static_assert(sizeof(PIPE_TIMEOUTS) == 8);
