// The entries of the phone file setup ships, as the file holds them: every
// line but comments and sections ("0409 1-800-555-0170").
#pragma once

#include <string>
#include <vector>

std::vector<std::string> ShippedPhoneListLines();
