#pragma once

#include <QString>

#include <string>

// The loopback address this test program owns for its whole run, 127.0.0.N with N in 2..250.
// N starts from a hash of the program's name and is claimed with a lock file, so programs run
// in parallel by ctest never share one and the fixed ports (9898, 9899, 8898) never collide.
class TestHost
{
  public:
    static const std::string& Address();
    static QString QAddress() { return QString::fromStdString(Address()); }
    // "127.0.0.N:port"
    static std::string Target(int port);
    // A port on our address that nothing listens on.
    static constexpr int ClosedPort = 9;
};
