// A machine is one host account's: what its processes create in the machine
// folder (the drive, the registry database, the object folder, the services'
// sockets) is that account's alone, folders 0700 and files 0600 (programs
// 0700). The platform makes it so when it is loaded into a process, before
// the process creates anything, by the process's file-creation mask: every
// file and folder is created private, never made private afterwards, when
// another account could already have opened it. Programs started from a
// process of the machine inherit the mask, and set it again as they load.
#pragma once

#include <sys/types.h>

// The bits every process of the machine masks out of the modes it creates
// files and folders with: everything but the owner's.
constexpr mode_t kMachineFileModeMask = 077;
