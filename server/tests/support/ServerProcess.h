#pragma once

#include <grpcpp/grpcpp.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "SmsLog.h"
#include "auth/AuthStore.h"
#include "main.grpc.pb.h"

// The real zishi-server in a child process (ctest names the binary in ZISHI_SERVER_BIN), killed
// when the test ends.
class ServerProcess
{
  public:
    explicit ServerProcess(std::vector<std::string> args, size_t addressSpaceLimit = 0)
        : m_args(std::move(args)), m_addressSpaceLimit(addressSpaceLimit)
    {
    }
    ~ServerProcess() { Kill(SIGKILL); }

    // False when the binary is unknown.
    bool Start()
    {
        const char* bin = std::getenv("ZISHI_SERVER_BIN");
        if (bin == nullptr)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            // AddressSanitizer reserves terabytes of address space for its shadow memory at start,
            // so under it the cap would stop the server before main; the resident-size checks
            // still catch a server that grows.
#if !defined(__SANITIZE_ADDRESS__)
            if (m_addressSpaceLimit > 0) {
                rlimit limit{m_addressSpaceLimit, m_addressSpaceLimit};
                setrlimit(RLIMIT_AS, &limit);
            }
#endif
            std::vector<char*> argv{const_cast<char*>(bin)};
            for (auto& a : m_args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execv(bin, argv.data());
            _exit(127);
        }
        return m_pid > 0;
    }

    bool Alive() const
    {
        return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0;
    }

    // Resident memory in bytes, 0 when the process is gone.
    size_t ResidentBytes() const
    {
        return Status("VmRSS:") * 1024;
    }
    size_t Threads() const
    {
        return Status("Threads:");
    }

    // SIGTERM, then true when the process exited within the time, and by itself with status 0 (it
    // is killed otherwise; one that had crashed before counts as not stopped).
    bool TerminatesWithin(std::chrono::milliseconds within)
    {
        if (m_pid <= 0)
            return false;
        kill(m_pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Kill(SIGKILL);
        return false;
    }

    int Kill(int signal)
    {
        if (m_pid <= 0)
            return -1;
        kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        return status;
    }

  private:
    size_t Status(const char* field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with(field))
                return std::stoull(line.substr(std::strlen(field)));
        return 0;
    }

    std::vector<std::string> m_args;
    size_t m_addressSpaceLimit;
    pid_t m_pid = 0;
};

// gRPC backs off for seconds after a refused connection, so wait for the port first.
inline bool WaitForPort(const std::string& host, int port, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &addr.sin_addr);
        bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (up)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Sign-in tokens for these numbers, made in the data folder the way the HTTP sign-in makes them.
inline std::vector<std::string> MintTokens(const std::string& dataDir, const std::vector<std::string>& phones)
{
    ServerConfig cfg;
    cfg.dataDir = dataDir;
    cfg.smsResendInterval = std::chrono::milliseconds(0);
    AuthStore auth(cfg);
    std::vector<std::string> tokens;
    for (const auto& phone : phones) {
        std::string refusal;
        if (auth.RequestCode(phone, &refusal) != AuthStore::SmsResult::Sent)
            return {};
        auto token = auth.Login(phone, LastSmsCode(auth.SmsLogPath(), phone), &refusal);
        if (!token)
            return {};
        tokens.push_back(*token);
    }
    return tokens;
}
