// The security attributes every Create* call takes. This layer has no
// security descriptors and no handle inheritance, so the calls accept the
// pointer and ignore it; the structure itself is declared with the file API.
#pragma once

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
