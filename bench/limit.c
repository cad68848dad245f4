/* The least a process can do to write the document: open, write, close and
 * exit, with no checks and no messages. It sets the floor brindlecast is
 * measured against. */
#include <fcntl.h>
#include <unistd.h>

#include "placeholder_bytes.h"

int main(int argc, char** argv) {
    (void)argc;
    int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write(fd, kDocument, sizeof kDocument);
    close(fd);
    return 0;
}
