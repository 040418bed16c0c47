// The configuration manager's device-tree calls over the process's device
// tree (DeviceTree.h): locating a node by instance id, walking to its parent,
// first child and next sibling, and reading its instance id. Every call
// answers CR_SUCCESS or the CONFIGRET of its failure.
#pragma once

#include "Platform/base/WinTypes.h"

using CONFIGRET = DWORD;
using DEVINST = DWORD;
using PDEVINST = DEVINST*;
using DEVINSTID_W = WCHAR*;
using PULONG = ULONG*;

constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_FAILURE = 0x13;
constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
constexpr CONFIGRET CR_INVALID_FLAG = 0x04;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
constexpr CONFIGRET CR_BUFFER_SMALL = 0x1A;
constexpr CONFIGRET CR_INVALID_DEVICE_ID = 0x1E;

constexpr ULONG CM_LOCATE_DEVNODE_NORMAL = 0x00000000;
constexpr ULONG CM_LOCATE_DEVNODE_PHANTOM = 0x00000001;

// A null or empty id locates the root of the tree. CR_NO_SUCH_DEVNODE when no
// present node has the id.
CONFIGRET WINAPI CM_Locate_DevNodeW(PDEVINST pdnDevInst, LPCWSTR pDeviceID, ULONG ulFlags);
// CR_NO_SUCH_DEVNODE at the root (no parent), the last child (no sibling) or
// a leaf (no child); CR_INVALID_DEVNODE for a handle that names no present node.
CONFIGRET WINAPI CM_Get_Parent(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags);
CONFIGRET WINAPI CM_Get_Child(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags);
CONFIGRET WINAPI CM_Get_Sibling(PDEVINST pdnDevInst, DEVINST dnDevInst, ULONG ulFlags);
// The id's length in characters, without the terminator.
CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG pulLen, DEVINST dnDevInst, ULONG ulFlags);
// CR_BUFFER_SMALL when the id does not fit `BufferLen` characters; it is
// terminated when there is room for the terminator.
CONFIGRET WINAPI CM_Get_Device_IDW(DEVINST dnDevInst, LPWSTR Buffer, ULONG BufferLen, ULONG ulFlags);
