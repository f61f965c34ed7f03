// Connects to a Unix socket again and again until killed, as fast as it can: with
// "show" each connection sends a request to come to the front, with "close" it closes
// at once.
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    sockaddr_un address{};
    if (argc != 3 || std::strlen(argv[1]) >= sizeof address.sun_path)
        return 2;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    const bool show = std::strcmp(argv[2], "show") == 0;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 && show)
            (void)::send(fd, "show\n", 5, MSG_NOSIGNAL);
        ::close(fd);
    }
}
