/* Times process start-ups for scripts/bench-startup.sh, without the cost of a shell's fork.
 *
 * Usage: spawn-timer REPETITIONS BASELINE OUTPUT COMMANDS
 *   COMMANDS is a file with one command line per line (words separated by blanks). In every
 *   repetition each command runs right after one run of BASELINE, both spawned with posix_spawn
 *   (vfork-like: the parent's size does not matter) and their output sent to OUTPUT. For each
 *   pair it prints "LINE BASELINE_WALL BASELINE_CPU COMMAND_WALL COMMAND_CPU" in seconds, LINE
 *   counted from 0; CPU is the process's user and system time, which load on the machine
 *   disturbs far less than the wall time. Exit code 2 when a command fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { MAX_LINES = 256, MAX_WORDS = 32 };

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

struct times {
    double wall;
    double cpu;
};

static double seconds(struct timeval t) {
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

/* Runs argv with standard output and error sent to `output`; gives the time it took. */
static struct times timed_run(char** argv, const char* output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const double start = now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
        fprintf(stderr, "spawn-timer: cannot run %s\n", argv[0]);
        exit(2);
    }
    int status = 0;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    const struct times taken = {now() - start, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "spawn-timer: %s failed (status %d)\n", argv[0], status);
        exit(2);
    }
    return taken;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: spawn-timer REPETITIONS BASELINE OUTPUT COMMANDS\n");
        return 2;
    }
    const int repetitions = atoi(argv[1]);
    char* baseline[] = {argv[2], NULL};
    const char* output = argv[3];
    FILE* file = fopen(argv[4], "r");
    if (file == NULL) {
        perror(argv[4]);
        return 2;
    }
    static char* commands[MAX_LINES][MAX_WORDS + 1];
    int lines = 0;
    char buffer[4096];
    while (lines < MAX_LINES && fgets(buffer, sizeof buffer, file) != NULL) {
        int words = 0;
        for (char* word = strtok(buffer, " \t\n"); word != NULL && words < MAX_WORDS;
             word = strtok(NULL, " \t\n")) {
            commands[lines][words++] = strdup(word);
        }
        if (words > 0) {
            commands[lines][words] = NULL;
            ++lines;
        }
    }
    fclose(file);
    for (int rep = 0; rep < repetitions; ++rep) {
        for (int line = 0; line < lines; ++line) {
            const struct times base = timed_run(baseline, output);
            const struct times command = timed_run(commands[line], output);
            printf("%d %.6f %.6f %.6f %.6f\n", line, base.wall, base.cpu, command.wall, command.cpu);
        }
    }
    return 0;
}
