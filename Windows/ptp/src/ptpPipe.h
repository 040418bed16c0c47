// The platform boundary of the transport: open, read, write and close of the
// byte pipe pair behind a device interface path. Every other function of the
// transport is portable logic over these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Windows/ptp/src/ptpTransport.h"

// Open and close a node's handle (CreateFileW / CloseHandle). Open gives -13
// on failure and leaves the node closed.
int16_t openDeviceNode(PTPDeviceNode* node);
int16_t closeDeviceNode(PTPDeviceNode* node);

// One ReadFile / WriteFile on the node's handle, which fails when it has not
// completed within `timeoutMs`. 0 with *length set to the bytes moved, -22
// for a missing argument, -13 for a closed node, or the negated last error.
int32_t readPipe(PTPDeviceNode* node, uint8_t* buffer, uint32_t* length, uint32_t timeoutMs);
int32_t writePipe(PTPDeviceNode* node, const uint8_t* buffer, uint32_t* length, uint32_t timeoutMs);
// The interrupt (event) pipe is not reachable through the still-image handle.
int32_t readInterruptPipe(PTPDeviceNode* node, uint8_t* buffer, uint32_t* length, uint32_t timeoutMs);

// One container read or write: any pipe failure becomes -104 or -103.
int16_t readContainer(PTPDeviceNode* node, uint8_t* buffer, uint32_t* length);
int16_t writeContainer(PTPDeviceNode* node, const uint8_t* buffer, uint32_t* length);

// Writes the low `n` bytes of `value` little-endian at `destination`; returns n.
size_t copyField(uint64_t value, uint8_t* destination, size_t n);
