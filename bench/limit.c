/* The least a C program can do to write the document: open, write, close and
 * exit, with no checks and no messages. Beside the floor, which has no C
 * library, it shows what the C library's own start-up costs. */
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
