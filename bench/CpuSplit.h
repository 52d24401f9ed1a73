#pragma once
// Sets a benchmark's server, its honest clients and its attackers apart on CPUs of their own, as
// they are in the world: an attacker's CPU is on the attacker's machines, and a flood that makes
// the server slower only by taking the cores its clients or the server run on measures the
// benchmark, not the server. Too few CPUs to give each a share of its own: nothing is pinned.
//
// In main, before any thread starts: `CpuSplit split = CpuSplit::Make(); split.PinServer();`, then
// start the others through `split.Prefix(split.clients)` / `split.Prefix(split.attacker)`.
#include <sched.h>

#include <string>
#include <vector>

struct CpuSplit
{
    std::string server, clients, attacker; // lists for taskset -c; empty when not split

    bool Split() const { return !server.empty(); }

    // Thirds of the CPUs this process may run on, the server's share taking what is left over.
    static CpuSplit Make()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        std::vector<int> cpus;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &allowed))
                    cpus.push_back(c);
        CpuSplit split;
        if (cpus.size() < 6)
            return split;
        const size_t share = cpus.size() / 3, server = cpus.size() - 2 * share;
        auto list = [&](size_t from, size_t count) {
            std::string text;
            for (size_t i = from; i < from + count; ++i)
                text += (text.empty() ? "" : ",") + std::to_string(cpus[i]);
            return text;
        };
        split.server = list(0, server);
        split.clients = list(server, share);
        split.attacker = list(server + share, share);
        return split;
    }

    // Pins the calling thread, and so every thread it starts from now on, to the server's share.
    void PinServer() const
    {
        if (!Split())
            return;
        cpu_set_t set;
        CPU_ZERO(&set);
        size_t at = 0;
        while (at < server.size()) {
            const size_t comma = server.find(',', at);
            CPU_SET(std::stoi(server.substr(at, comma - at)), &set);
            at = comma == std::string::npos ? server.size() : comma + 1;
        }
        sched_setaffinity(0, sizeof set, &set);
    }

    // What a shell command starts with to run on `cpus`.
    std::string Prefix(const std::string& cpus) const { return cpus.empty() ? "" : "taskset -c " + cpus + " "; }

    std::string Describe() const
    {
        if (!Split())
            return "too few CPUs to set the server, its clients and the attackers apart: nothing pinned";
        return "CPUs: server " + server + ", honest clients " + clients + ", attackers " + attacker;
    }
};
