// The framework in one include: windows, dialogs, device contexts, GDI
// objects, strings, data exchange, threads and the application object.
#pragma once

#include "Platform/ui/WinUser.h"
#include "Platform/ui/afx/CDC.h"
#include "Platform/ui/afx/CDataExchange.h"
#include "Platform/ui/afx/CDialog.h"
#include "Platform/ui/afx/CGdiObject.h"
#include "Platform/ui/afx/CProgressCtrl.h"
#include "Platform/ui/afx/CListCtrl.h"
#include "Platform/ui/afx/CPropertySheet.h"
#include "Platform/ui/afx/CString.h"
#include "Platform/ui/afx/CWinApp.h"
#include "Platform/ui/afx/CWinThread.h"
#include "Platform/ui/afx/CWnd.h"
