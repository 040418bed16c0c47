// The PTP wrapper classes in one include.
#pragma once

#include "Windows/ptp/src/ptpwrapper/ptp_wrap_device.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_deviceinfo.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_exception.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_image.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_session.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_storage.h"
#include "Windows/ptp/src/ptpwrapper/ptp_wrap_transport.h"
