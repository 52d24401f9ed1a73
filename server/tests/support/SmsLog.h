#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The SMS stand-in is the player's phone: the newest code sent to this number in sms.log.
inline std::string LastSmsCode(const std::filesystem::path& smsLog, const std::string& phone)
{
    std::ifstream in(smsLog);
    std::string line, code;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string time, number, value;
        fields >> time >> number >> value;
        if (number == phone)
            code = value;
    }
    return code;
}
