// An office that takes connections on its automation pipe and never answers:
// started in place of the office program, it stands for one that hangs.
// It takes the office's command line and listens where the office would.

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    std::string pipe;
    const std::string accept = "--accept=pipe,name=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(accept, 0) == 0)
            pipe = argument.substr(accept.size(), argument.find(';') - accept.size());
    }
    if (pipe.empty())
        return 2;
    const std::string path = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ::unlink(path.c_str());
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener, 8) != 0) {
        std::perror("silent office");
        return 1;
    }
    std::vector<int> held; // taken and never answered
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection >= 0)
            held.push_back(connection);
    }
}
