// Threads and synchronisation of the platform layer, all in one include.
#pragma once

#include "Platform/sync/CriticalSectionApi.h"
#include "Platform/sync/Event.h"
#include "Platform/sync/Interlocked.h"
#include "Platform/sync/Mutex.h"
#include "Platform/sync/Semaphore.h"
#include "Platform/sync/Thread.h"
#include "Platform/sync/Wait.h"
#include "Platform/sync/Waitable.h"
