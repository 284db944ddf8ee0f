// varnel-service-double: the service double as a program of its own, for the
// run command and for a person trying the suite without the real service.
//
//   varnel-service-double --port N --state DIR [--faults FILE] [--max-request-mb N]
//
// Prints "PORT <n>" as its first line once it listens, then serves until
// SIGINT or SIGTERM.

#include "ServiceDouble.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <pthread.h>
#include <string>

namespace {

int Usage()
{
    std::cerr << "usage: varnel-service-double --port N --state DIR [--faults FILE] [--max-request-mb N]\n"
                 "  --port 0 takes a free port; the port is printed as \"PORT <n>\".\n"
                 "  --max-request-mb: the largest request body read (default 512).\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int port = -1;
    std::uint64_t maxRequestMb = 0;
    std::string state, faults;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        if (arg == "--port") {
            const std::string value = argv[++i];
            if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos)
                return Usage();
            port = std::stoi(value);
            if (port > 65535)
                return Usage();
        } else if (arg == "--state") {
            state = argv[++i];
        } else if (arg == "--faults") {
            faults = argv[++i];
        } else if (arg == "--max-request-mb") {
            const std::string value = argv[++i];
            if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos)
                return Usage();
            maxRequestMb = std::stoull(value);
        } else {
            return Usage();
        }
    }
    if (port < 0 || state.empty())
        return Usage();

    // Signals are taken by sigwait below, not by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        CServiceDouble service(state);
        if (!faults.empty())
            service.SetFaultFile(faults);
        service.SetRequestLimit(maxRequestMb << 20);
        if (!service.Start(port)) {
            std::cerr << "varnel-service-double: cannot listen on 127.0.0.1:" << port << std::endl;
            return 1;
        }
        std::cout << "PORT " << service.Port() << std::endl;
        int signal = 0;
        sigwait(&signals, &signal);
        service.Stop();
    } catch (const std::exception& e) {
        std::cerr << "varnel-service-double: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
