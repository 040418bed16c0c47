// Reading the shipped phone file.
#include "ShippedPhoneList.h"

#include <fstream>

// Reads PhoneNum.txt from the data folder line by line, strips a trailing carriage return, and
// skips blank, ';' and '[' lines; a missing file yields no entries.
std::vector<std::string> ShippedPhoneListLines() {
    std::vector<std::string> entries;
    std::ifstream in(std::string(QRN_DATA_DIR) + "/PhoneNum.txt", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '[') continue;
        entries.push_back(line);
    }
    return entries;
}
