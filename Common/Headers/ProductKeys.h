// The registry places that setup writes and the system reads, all under
// HKEY_LOCAL_MACHINE.
#pragma once

// The product's key: INSTALL_LANGUAGE, PHONELIST_SELECTION, "User Prompted"
// and the other values of the product.
inline constexpr char16_t kProductKey[] = u"SOFTWARE\\Varnel\\Varnel Photo Printer 770";

// The Run key's value that starts the status monitor at each log-on: its
// command as setup records it, the program path quoted or not. The program
// folder is the folder of that program.
inline constexpr char16_t kInstallPathRegKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr char16_t kInstallPathRegValueName[] = u"VarnelStatusMonitor";
