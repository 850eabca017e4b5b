// Standard streams that the starting process left closed.
//
// Desktop launchers may start a program with descriptor 0, 1 or 2 closed. The
// next file or socket the process opens then takes that number: with 2 closed,
// the X connection becomes descriptor 2 and every log line goes into the X
// protocol stream, after which the program waits forever for a reply that never
// comes. Each closed one is therefore opened on /dev/null before anything else
// of the process runs: from the executable's pre-initialisers, which the
// dynamic loader calls before the initialisers of any library.

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

void open_closed_standard_streams(int, char**, char**) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, and every one below `fd` is open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return;  // no /dev/null: nothing better to put there
        if (opened != fd) close(opened);
    }
}

}  // namespace

__attribute__((used, section(".preinit_array"))) void (*const horavelle_open_closed_standard_streams)(
    int, char**, char**) = &open_closed_standard_streams;
