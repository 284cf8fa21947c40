// peak_rss OUT CMD...: runs CMD, waits for it, and writes its peak resident
// set size to OUT in the words of `/usr/bin/time -v`, for machines without it.
// A small launcher matters: the kernel keeps the pre-exec peak of the child.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_rss OUT CMD...\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return 2;
    if (std::FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "Maximum resident set size (kbytes): %ld\n", usage.ru_maxrss);
        std::fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
